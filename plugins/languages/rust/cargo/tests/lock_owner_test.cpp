#include "plugins/languages/rust/cargo/lock_owner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/git/discovery.hpp"
#include "platform/process/process.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;

// `places` that lie in `root`, relative to it: what lies above it depends
// on the machine.
std::vector<std::string> owner_places_in(const fs::path& root, const std::vector<fs::path>& places) {
  std::vector<std::string> out;
  for (const fs::path& place : places) {
    const fs::path relative = place.lexically_relative(root);
    if (!relative.empty() && *relative.begin() != "..") out.push_back(relative.string());
  }
  return out;
}

// The same for read-only places, each with why: "outside", "above", or
// "links N".
std::vector<std::string> owner_places_in(const fs::path& root,
                                         const std::vector<plugins::rust::cargo::ReadOnlyLock>& places) {
  using Why = plugins::rust::cargo::ReadOnlyLock::Why;
  std::vector<std::string> out;
  for (const auto& place : places) {
    for (std::string relative : owner_places_in(root, std::vector<fs::path>{place.path})) {
      out.push_back(relative + (place.why == Why::outside_tree     ? " outside"
                                : place.why == Why::above_checkout ? " above"
                                                                   : " links " + std::to_string(place.links)));
    }
  }
  return out;
}

// Which places are the tree's to lock and keep, and which cargo may only
// read, for the analysed folder ws/m of a workspace ws, with the checkout's
// `.git` at `git` (none: outside any git work tree).
TEST(RustLockOwner, ThePlacesOfTheTreeAndOfItsCheckout) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  const char* kMember = "[package]\nname = \"m\"\n";
  const struct {
    const char* name;
    const char* manifest;  // of ws/m, the analysed folder
    const char* root = "[workspace]\nmembers = [\"m\"]\n";  // of ws
    const char* git = nullptr;  // the folder of the checkout's .git
    std::vector<std::string> kept;
    std::vector<std::string> read_only;
    const char* linked = nullptr;  // a lock file with a second hard link, in "other"
  } cases[] = {
      {"one crate of a workspace in its checkout", kMember, {}, "", {"ws/m/Cargo.lock", "ws/Cargo.lock"}, {}},
      {"one crate of a workspace outside any checkout", kMember, {}, nullptr, {"ws/m/Cargo.lock", "ws/Cargo.lock"},
       {}},
      {"a crate that is a checkout of its own", kMember, {}, "ws/m", {"ws/m/Cargo.lock"}, {"ws/Cargo.lock above"}},
      {"above its checkout, a manifest that makes no workspace", kMember, "[package]\nname = \"w\"\n", "ws/m",
       {"ws/m/Cargo.lock"}, {}},
      {"above its checkout, a manifest past the bounds", kMember, nullptr, "ws/m", {"ws/m/Cargo.lock"},
       {"ws/Cargo.lock above"}},
      {"a root the manifest names outside the tree", "[package]\nname = \"m\"\nworkspace = \"../../other\"\n", {}, "",
       {"ws/m/Cargo.lock"}, {"other/Cargo.lock outside"}},
      {"a root the manifest names above it, in its checkout", "[package]\nname = \"m\"\nworkspace = \"..\"\n", {}, "",
       {"ws/m/Cargo.lock"}, {"ws/Cargo.lock outside"}},
      {"a root the manifest names through a link outside", "[package]\nname = \"m\"\nworkspace = \"link\"\n", {}, "",
       {"ws/m/Cargo.lock"}, {"ws/m/link/Cargo.lock outside"}},
      {"a root the manifest names inside the tree", "[package]\nname = \"m\"\nworkspace = \"in/../root\"\n", {}, "",
       {"ws/m/Cargo.lock", "ws/m/root/Cargo.lock"}, {}},
      {"a root the manifest names through a link inside", "[package]\nname = \"m\"\nworkspace = \"inner\"\n", {},
       nullptr, {"ws/m/Cargo.lock", "ws/m/inner/Cargo.lock"}, {}},
      // A lock file of the tree's with another name is only read, as one
      // outside it: cargo, and the putting back, would write it in place.
      {"the tree's lock file hard-linked", kMember, {}, "", {"ws/Cargo.lock"}, {"ws/m/Cargo.lock links 2"},
       "ws/m/Cargo.lock"},
      {"the workspace's lock file hard-linked", kMember, {}, "", {"ws/m/Cargo.lock"}, {"ws/Cargo.lock links 2"},
       "ws/Cargo.lock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared_test::TempTree tree;
    // Within a git work tree, every folder has a checkout.
    if (!c.git && gitio::work_tree_of(tree.root())) continue;
    const fs::path root = fs::canonical(tree.root());
    tree.file("ws/m/Cargo.toml", c.manifest);
    if (c.root) {
      tree.file("ws/Cargo.toml", c.root);
    } else {
      tree.file("ws/Cargo.toml", "[workspace]\n" + std::string((std::size_t{4} << 20) + 1, '#'));
    }
    tree.dir("other");
    tree.dir("ws/m/real");
    fs::create_symlink(root / "other", root / "ws/m/link");
    fs::create_symlink("real", root / "ws/m/inner");
    if (c.linked) {
      tree.file(c.linked, "version = 4\n");
      fs::create_hard_link(root / c.linked, root / "other/Cargo.lock");
    }
    if (c.git) {
      const auto init = process::run(process::Command{"git", {"init", "-q", (root / c.git).string()}, root, {}});
      ASSERT_TRUE(init.ok() && init->status.success());
    }
    const plugins::rust::cargo::LockPlaces places =
        plugins::rust::cargo::lock_places(root / "ws/m/Cargo.toml", root / "ws/m");
    EXPECT_EQ(owner_places_in(root, places.kept), c.kept);
    EXPECT_EQ(owner_places_in(root, places.read_only), c.read_only);
  }
}

}  // namespace
