#include "plugins/languages/rust/cargo/lock_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file/read.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/rust/plugin.hpp"
#include "plugins/languages/rust/tests/fake_tools.hpp"

namespace {

namespace fs = std::filesystem;

// The places of `manifest` that lie in `tree`, relative to it: what lies
// above the tree depends on the machine.
std::vector<std::string> lock_places_in(const shared_test::TempTree& tree, const fs::path& manifest) {
  std::vector<std::string> out;
  for (const fs::path& place : plugins::rust::cargo::lock_file_places(manifest)) {
    const fs::path relative = place.lexically_relative(tree.root());
    if (!relative.empty() && *relative.begin() != "..") out.push_back(relative.string());
  }
  return out;
}

// Where cargo may write the lock file: beside the manifest; beside the root
// the manifest names; beside each manifest above it when it neither is a
// workspace's root nor names one.
TEST(RustLockFile, Places) {
  const struct {
    const char* name;
    const char* manifest;
    std::vector<std::string> places;
  } cases[] = {
      {"a package", "[package]\nname = \"p\"\n", {"outer/between/ws/Cargo.lock", "outer/Cargo.lock"}},
      {"a workspace's root", "[workspace]\nmembers = []\n", {"outer/between/ws/Cargo.lock"}},
      {"a package that is its own workspace", "[package]\nname = \"p\"\n[workspace]\n", {"outer/between/ws/Cargo.lock"}},
      {"a member naming its root", "[package]\nname = \"p\"\nworkspace = \"inner/../root\"\n",
       {"outer/between/ws/Cargo.lock", "outer/between/ws/root/Cargo.lock"}},
      {"a member naming a root above", "[package]\nname = \"p\"\nworkspace = \"..\"\n",
       {"outer/between/ws/Cargo.lock", "outer/between/Cargo.lock"}},
      {"a manifest that does not parse", "[package\n", {"outer/between/ws/Cargo.lock", "outer/Cargo.lock"}},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file("outer/Cargo.toml", "[workspace]\n");
    tree.file("outer/between/ws/Cargo.toml", c.manifest);  // "between" has no manifest: no place
    EXPECT_EQ(lock_places_in(tree, tree.root() / "outer/between/ws/Cargo.toml"), c.places) << c.name;
  }
}

// A lock file that is absent or a regular file lets cargo run; a symbolic
// link (dangling or not) or anything else that is no regular file stops it,
// with an error that names it.
TEST(RustLockFile, Refusal) {
  enum class Kind { none, regular, dangling_link, link_to_file, directory, fifo };
  const struct {
    Kind kind;
    const char* refused;  // the end of the message; nullptr: not refused
  } cases[] = {
      {Kind::none, nullptr},
      {Kind::regular, nullptr},
      {Kind::dangling_link, "is a symbolic link, which cargo would write through"},
      {Kind::link_to_file, "is a symbolic link, which cargo would write through"},
      {Kind::directory, "is not a regular file"},
      {Kind::fifo, "is not a regular file"},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file("ws/Cargo.toml", "[package]\nname = \"p\"\n[workspace]\n");
    tree.file("out/existing.lock");
    const fs::path lock = tree.root() / "ws/Cargo.lock";
    switch (c.kind) {
      case Kind::none: break;
      case Kind::regular: tree.file("ws/Cargo.lock", "version = 3\n"); break;
      case Kind::dangling_link: fs::create_symlink("../out/created.lock", lock); break;
      case Kind::link_to_file: fs::create_symlink(tree.root() / "out/existing.lock", lock); break;
      case Kind::directory: tree.dir("ws/Cargo.lock"); break;
      case Kind::fifo: ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); break;
    }
    const auto refused = plugins::rust::cargo::lock_file_refusal(tree.root() / "ws/Cargo.toml");
    if (!c.refused) {
      EXPECT_FALSE(refused) << static_cast<int>(c.kind) << ": " << refused->message();
      continue;
    }
    ASSERT_TRUE(refused) << static_cast<int>(c.kind);
    EXPECT_EQ(refused->message(), "cargo metadata is not run for " + tree.path("ws/Cargo.toml") +
                                      ": the workspace's lock file " + lock.string() + " " + c.refused)
        << static_cast<int>(c.kind);
  }
}

// A manifest read within the survey's bounds names its root; one past them
// may name any, so cargo is not run for it; one that cannot be read names
// none (cargo cannot read it either).
TEST(RustLockFile, ManifestPastTheSurveysBoundsIsRefused) {
  shared_test::TempTree tree;
  const std::string named = "[package]\nname = \"p\"\nworkspace = \"../root\"\n";
  const std::string large = named + "# " + std::string(fileio::kMaxSourceBytes, 'x') + "\n";
  tree.file("ws/Cargo.toml", large);
  const fs::path manifest = tree.root() / "ws/Cargo.toml";
  const auto refused = plugins::rust::cargo::lock_file_refusal(manifest);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), "cargo metadata is not run for " + manifest.string() +
                                    ": its manifest holds more than 4 MiB, past which where cargo writes the "
                                    "workspace's lock file is not known");
  tree.file("ws/Cargo.toml", named);
  EXPECT_FALSE(plugins::rust::cargo::lock_file_refusal(manifest));
  EXPECT_EQ(lock_places_in(tree, manifest), (std::vector<std::string>{"ws/Cargo.lock", "root/Cargo.lock"}));
  fs::remove(manifest);
  tree.dir("ws/Cargo.toml");
  EXPECT_FALSE(plugins::rust::cargo::lock_file_refusal(manifest));
}

// The plugin fails before cargo starts: the fake cargo logs nothing, and
// nothing appears where the link leads.
TEST(RustLockFile, LinkedLockFailsThePluginBeforeCargoRuns) {
  plugins::rust::testing::FakeWorkspace ws;
  fs::create_symlink("../created.lock", ws.root / "Cargo.lock");
  const auto graph = plugins::rust::plugin().structure(toml::table{}, ws.root, api::WalkOptions{});
  ASSERT_FALSE(graph.ok());
  EXPECT_EQ(graph.error().message(), "cargo metadata is not run for " + ws.root.string() +
                                         "/Cargo.toml: the workspace's lock file " + ws.root.string() +
                                         "/Cargo.lock is a symbolic link, which cargo would write through");
  EXPECT_FALSE(fs::exists(ws.log));
  EXPECT_FALSE(fs::exists(ws.tree.root() / "created.lock"));
}

}  // namespace
