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

// The manifests found from `ws/Cargo.toml` of the tree `ws`, relative to
// the temporary folder, in the order found.
std::vector<std::string> manifests_found(const shared_test::TempTree& tree) {
  std::vector<std::string> out;
  const fs::path ws = tree.root() / "ws";
  for (const fs::path& p : plugins::rust::manifests_cargo_reads(ws / "Cargo.toml", ws)) {
    out.push_back(p.lexically_relative(tree.root()).string());
  }
  return out;
}

constexpr const char* kPackage = "[package]\nname = \"p\"\nversion = \"0.1.0\"\n";

// What cargo reads of a workspace, found before it runs: the members
// (listed, matched by a pattern less the excluded folders, default ones),
// the packages each manifest depends on by path in every table cargo reads
// one from, the workspace a member names, and, for a package that names
// none, the nearest manifest above it. A manifest is read only inside the
// tree, each once; one outside is listed, never read.
TEST(RustManifests, FoundAsCargoReadsThem) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // below the temporary folder
    std::vector<std::string> found;
  } cases[] = {
      {"members listed, matched and excluded",
       {{"ws/Cargo.toml",
         "[workspace]\nmembers = [\"app\", \"crates/*\", \"tools/t?\", \"missing\"]\n"
         "exclude = [\"crates/old\", \"tools\"]\ndefault-members = [\"app\"]\n"},
        {"ws/crates/b/Cargo.toml", kPackage},
        {"ws/crates/a/Cargo.toml", kPackage},
        {"ws/crates/old/Cargo.toml", kPackage},
        {"ws/crates/README.md", ""},
        {"ws/crates/empty/.keep", ""},
        {"ws/tools/t1/Cargo.toml", kPackage}},
       {"ws/Cargo.toml", "ws/app/Cargo.toml", "ws/missing/Cargo.toml", "ws/crates/a/Cargo.toml",
        "ws/crates/b/Cargo.toml", "ws/crates/empty/Cargo.toml"}},
      {"path dependencies of every table",
       {{"ws/Cargo.toml",
         std::string(kPackage) +
             "[dependencies]\nd = { path = \"d\" }\nr = \"1\"\ng = { git = \"https://x\" }\n"
             "[dev-dependencies]\ne = { path = \"e\" }\n[dev_dependencies]\ne2 = { path = \"e2\" }\n"
             "[build-dependencies]\nf = { path = \"f\" }\n[build_dependencies]\nf2 = { path = \"f2\" }\n"
             "[target.'cfg(unix)'.dependencies]\nu = { path = \"u\" }\n"
             "[target.x86_64-pc-windows-msvc.build-dependencies]\nw = { path = \"w\" }\n"
             "[workspace]\n[workspace.dependencies]\nwd = { path = \"wd\" }\n"
             "[patch.crates-io]\nr = { path = \"patched\" }\n[patch.'https://x']\ng = { path = \"g\" }\n"
             "[replace]\n\"r:1.0.0\" = { path = \"replaced\" }\n"},
        {"ws/d/Cargo.toml", std::string(kPackage) + "[dependencies]\ndd = { path = \"../dd\" }\n"}},
       {"ws/Cargo.toml", "ws/d/Cargo.toml", "ws/e/Cargo.toml", "ws/e2/Cargo.toml", "ws/f/Cargo.toml",
        "ws/f2/Cargo.toml", "ws/u/Cargo.toml", "ws/w/Cargo.toml", "ws/wd/Cargo.toml", "ws/patched/Cargo.toml",
        "ws/g/Cargo.toml", "ws/replaced/Cargo.toml", "ws/dd/Cargo.toml"}},
      {"the workspace a member names, and its members",
       {{"ws/Cargo.toml", std::string(kPackage) + "workspace = \"root\"\n"},
        {"ws/root/Cargo.toml", "[workspace]\nmembers = [\"..\", \"other\"]\n"}},
       {"ws/Cargo.toml", "ws/root/Cargo.toml", "ws/root/other/Cargo.toml"}},
      {"the nearest manifest above a package that names no workspace",
       {{"Cargo.toml", "[workspace]\nmembers = [\"ws\"]\n"}, {"ws/Cargo.toml", kPackage}},
       {"ws/Cargo.toml", "Cargo.toml"}},
      {"outside the tree: listed, not read",
       {{"ws/Cargo.toml", std::string(kPackage) + "[workspace]\n[dependencies]\no = { path = \"../outside\" }\n"
                                                  "l = { path = \"linked\" }\n"},
        {"outside/Cargo.toml", std::string(kPackage) + "[dependencies]\nx = { path = \"x\" }\n"},
        {"linked/Cargo.toml", std::string(kPackage) + "[dependencies]\ny = { path = \"y\" }\n"}},
       {"ws/Cargo.toml", "ws/linked/Cargo.toml", "outside/Cargo.toml"}},
      {"each once, around a cycle",
       {{"ws/Cargo.toml", std::string(kPackage) + "[workspace]\nmembers = [\"a\", \"./a/\"]\n"
                                                  "[dependencies]\na = { path = \"a\" }\n"},
        {"ws/a/Cargo.toml", std::string(kPackage) + "[dependencies]\nws = { path = \"..\" }\n"}},
       {"ws/Cargo.toml", "ws/a/Cargo.toml"}},
      {"a manifest that does not parse ends the crawl there",
       {{"ws/Cargo.toml", "[workspace]\nmembers = [\"a\"]\n"}, {"ws/a/Cargo.toml", "[dependencies\nb = 1\n"}},
       {"ws/Cargo.toml", "ws/a/Cargo.toml"}},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    for (const auto& [path, text] : c.files) tree.file(path, text);
    if (std::string(c.what).starts_with("outside")) {
      fs::create_directory_symlink(tree.root() / "linked", tree.root() / "ws/linked");
    }
    EXPECT_EQ(manifests_found(tree), c.found) << c.what;
  }
}

// However many folders a member pattern matches, the crawl stops at its
// bound.
TEST(RustManifests, TheCrawlIsBounded) {
  shared_test::TempTree tree;
  tree.file("ws/Cargo.toml", "[workspace]\nmembers = [\"m/*\"]\n");
  for (std::size_t i = 0; i < plugins::rust::kMaxManifests + 100; ++i) tree.dir("ws/m/" + std::to_string(i));
  EXPECT_EQ(manifests_found(tree).size(), plugins::rust::kMaxManifests);
}

// A manifest cargo would read that is no regular file stops cargo before it
// runs, named with what it is, wherever the crawl found it; a missing one, a
// folder, or a regular file through a link, is left to cargo.
TEST(RustManifests, ANonRegularManifestIsRefused) {
  const struct {
    const char* what;
    const char* ws;  // ws/Cargo.toml
    const char* at;  // the entry made, below ws
    std::string kind;  // what it is; empty: not refused
  } cases[] = {
      {"a member that is a named pipe", "[workspace]\nmembers = [\"m\"]\n", "m/Cargo.toml",
       "a named pipe, not a regular file"},
      {"a matched member linked to /dev/zero", "[workspace]\nmembers = [\"crates/*\"]\n", "crates/z/Cargo.toml",
       "a character device, not a regular file"},
      {"a target's build dependency that is a socket",
       "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[target.'cfg(unix)'.build-dependencies]\ns = { path = \"s\" }\n",
       "s/Cargo.toml", "a socket, not a regular file"},
      {"a patch that is a named pipe", "[workspace]\n[patch.crates-io]\nr = { path = \"r\" }\n", "r/Cargo.toml",
       "a named pipe, not a regular file"},
      {"a member that is a folder", "[workspace]\nmembers = [\"m\"]\n", "m/Cargo.toml", ""},
      {"a member that is missing", "[workspace]\nmembers = [\"m\"]\n", "", ""},
      {"a member linked to a regular file", "[workspace]\nmembers = [\"m\"]\n", "m/Cargo.toml", ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file("ws/Cargo.toml", c.ws);
    tree.file("outside.toml", "[package]\nname = \"m\"\nversion = \"0.1.0\"\n");
    const std::string what = c.what;
    const fs::path entry = tree.root() / "ws" / c.at;
    if (*c.at != '\0') fs::create_directories(entry.parent_path());
    if (what.ends_with("named pipe")) {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0) << c.what;
    } else if (what.ends_with("/dev/zero")) {
      fs::create_symlink("/dev/zero", entry);
    } else if (what.ends_with("socket")) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      ASSERT_LT(entry.native().size(), sizeof addr.sun_path) << c.what;
      entry.native().copy(addr.sun_path, entry.native().size());
      ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << c.what;
      ::close(fd);
    } else if (what.ends_with("folder")) {
      fs::create_directory(entry);
    } else if (what.ends_with("regular file")) {
      fs::create_symlink(tree.root() / "outside.toml", entry);
    }
    const fs::path ws = tree.root() / "ws";
    const std::optional<error::Error> refused = plugins::rust::manifest_refusal(ws / "Cargo.toml", ws);
    if (c.kind.empty()) {
      EXPECT_FALSE(refused) << c.what << ": " << refused->message();
      continue;
    }
    ASSERT_TRUE(refused) << c.what;
    EXPECT_EQ(refused->message(), "cargo metadata is not run for " + (ws / "Cargo.toml").string() + ": the manifest " +
                                      entry.string() + ", which cargo would read, is " + c.kind)
        << c.what;
  }
}

}  // namespace
