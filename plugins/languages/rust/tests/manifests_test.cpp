#include "plugins/languages/rust/manifests.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;

// Makes `kind` at `entry`: "named pipe", "/dev/zero" (a link to it),
// "socket", "folder", "regular file" (a link to one outside the tree),
// "nothing" (a link that leads nowhere).
void make_entry(const shared_test::TempTree& tree, const fs::path& entry, std::string_view kind) {
  fs::create_directories(entry.parent_path());
  if (kind == "named pipe") {
    ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0) << entry;
  } else if (kind == "/dev/zero") {
    fs::create_symlink("/dev/zero", entry);
  } else if (kind == "socket") {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(entry.native().size(), sizeof addr.sun_path) << entry;
    entry.native().copy(addr.sun_path, entry.native().size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << entry;
    ::close(fd);
  } else if (kind == "folder") {
    fs::create_directory(entry);
  } else if (kind == "regular file") {
    fs::create_symlink(tree.root() / "outside.toml", entry);
  } else if (kind == "nothing") {
    fs::create_symlink(tree.root() / "none", entry);
  }
}

// A `Cargo.toml` or `Cargo.lock` anywhere in the tree that leads to no
// regular file stops cargo before it runs, named with what it is: whatever
// the manifests say (nothing is parsed), in a folder cargo may never read
// (`target`, an ignored one) too. A folder, a link that leads nowhere, or a
// regular file through a link, is left to cargo; so is an entry reached only
// through a link to a folder, which the walk does not follow.
TEST(RustManifests, ANonRegularManifestAnywhereInTheTreeIsRefused) {
  const struct {
    const char* what;
    const char* at;     // the entry made, below ws
    const char* kind;   // what is made there
    std::string named;  // what the error says it is; empty: not refused
  } cases[] = {
      {"a member", "m/Cargo.toml", "named pipe", "the manifest @, which cargo may read, is a named pipe, not a regular file"},
      {"a folder no manifest names", "crates/z/Cargo.toml", "/dev/zero",
       "the manifest @, which cargo may read, is a character device, not a regular file"},
      {"the target folder", "target/debug/s/Cargo.toml", "socket",
       "the manifest @, which cargo may read, is a socket, not a regular file"},
      {"a lock file", "Cargo.lock", "named pipe", "the lock file @, which cargo may read, is a named pipe, not a regular file"},
      {"a member's lock file", "m/Cargo.lock", "/dev/zero",
       "the lock file @, which cargo may read, is a character device, not a regular file"},
      {"the analysed manifest", "Cargo.toml", "named pipe",
       "the manifest @, which cargo may read, is a named pipe, not a regular file"},
      {"a folder", "m/Cargo.toml", "folder", ""},
      {"a link that leads nowhere", "m/Cargo.toml", "nothing", ""},
      {"a link to a regular file", "m/Cargo.toml", "regular file", ""},
      {"behind a link to a folder", "../outside/Cargo.toml", "named pipe", ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    const fs::path ws = tree.root() / "ws";
    tree.dir("ws");
    if (std::string_view(c.at) != "Cargo.toml") tree.file("ws/Cargo.toml", "[workspace]\nmembers = [\"m\"]\n");
    tree.file("outside.toml", "[package]\nname = \"m\"\nversion = \"0.1.0\"\n");
    fs::create_directories(tree.root() / "outside");
    fs::create_symlink(tree.root() / "outside", ws / "linked");
    const fs::path entry = (ws / c.at).lexically_normal();
    make_entry(tree, entry, c.kind);
    const std::optional<error::Error> refused = plugins::rust::manifest_refusal(ws / "Cargo.toml", ws);
    if (c.named.empty()) {
      EXPECT_FALSE(refused) << c.what << ": " << refused->message();
      continue;
    }
    ASSERT_TRUE(refused) << c.what;
    std::string named = c.named;
    named.replace(named.find('@'), 1, entry.string());
    EXPECT_EQ(refused->message(), "cargo metadata is not run for " + (ws / "Cargo.toml").string() + ": " + named)
        << c.what;
  }
}

// Of several refused entries the first in byte order is named, whatever
// order the folders list them in; and the manifest cargo is given is looked
// at where it lies, also outside the tree.
TEST(RustManifests, TheRefusalNamesOneEntryWhateverTheOrder) {
  shared_test::TempTree tree;
  const fs::path ws = tree.root() / "ws";
  tree.file("ws/Cargo.toml", "");
  for (const char* at : {"z/Cargo.toml", "b/Cargo.lock", "b/a/Cargo.toml", "c/Cargo.toml"}) {
    make_entry(tree, ws / at, "named pipe");
  }
  const plugins::rust::ManifestWalk walk = plugins::rust::walk_manifests(ws / "Cargo.toml", ws);
  ASSERT_TRUE(walk.refused);
  EXPECT_EQ(*walk.refused, ws / "b/Cargo.lock");
  EXPECT_FALSE(walk.bounded);

  make_entry(tree, tree.root() / "Cargo.toml", "named pipe");
  const plugins::rust::ManifestWalk above = plugins::rust::walk_manifests(tree.root() / "Cargo.toml", ws / "z/..");
  ASSERT_TRUE(above.refused);
  EXPECT_EQ(*above.refused, tree.root() / "Cargo.toml");
}

// Links to the tree itself lead the walk nowhere (each folder is entered
// once, through its own name), ten links to one pipe name it once, and the
// walk stops at its bounds of entries and depth.
TEST(RustManifests, TheWalkIsBounded) {
  shared_test::TempTree tree;
  const fs::path ws = tree.root() / "ws";
  tree.file("ws/Cargo.toml", "");
  for (int i = 0; i < 10; ++i) fs::create_symlink(".", ws / ("l" + std::to_string(i)));
  make_entry(tree, ws / "deep/a/b/c/Cargo.toml", "named pipe");
  for (int i = 0; i < 10; ++i) {
    const fs::path link = ws / ("p" + std::to_string(i)) / "Cargo.toml";
    fs::create_directories(link.parent_path());
    fs::create_symlink(ws / "deep/a/b/c/Cargo.toml", link);
  }

  const plugins::rust::ManifestWalk all = plugins::rust::walk_manifests(ws / "Cargo.toml", ws);
  EXPECT_FALSE(all.bounded);
  EXPECT_EQ(all.entries, 22u + 4u + 10u);  // ws, deep/a/b/c, each p<i>
  ASSERT_TRUE(all.refused);
  EXPECT_EQ(*all.refused, ws / "deep/a/b/c/Cargo.toml");

  const plugins::rust::ManifestWalk shallow = plugins::rust::walk_manifests(ws / "Cargo.toml", ws, 1000, 2);
  EXPECT_TRUE(shallow.bounded);
  ASSERT_TRUE(shallow.refused);
  EXPECT_EQ(*shallow.refused, ws / "p0/Cargo.toml");

  const plugins::rust::ManifestWalk few = plugins::rust::walk_manifests(ws / "Cargo.toml", ws, 5);
  EXPECT_TRUE(few.bounded);
  EXPECT_EQ(few.entries, 6u);
}

}  // namespace
