#include "plugins/languages/rust/cargo/member_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::rust::cargo::MemberPaths;

// The fewest paths `pattern` may reach from `folder` within the bound, or
// none past `most`.
std::optional<std::size_t> paths_reached(const fs::path& folder, const std::string& pattern, std::size_t most) {
  for (std::size_t bound = 0; bound <= most; ++bound) {
    if (MemberPaths(bound).expand(folder, pattern)) return bound;
  }
  return std::nullopt;
}

// `levels` folders d0, d1, … of two links each to the next, which a
// pattern of as many wildcards reaches by 2 + 4 + … + 2^levels paths.
void doubling_links(const shared_test::TempTree& tree, int levels) {
  for (int i = 0; i <= levels; ++i) tree.dir("d" + std::to_string(i));
  for (int i = 0; i < levels; ++i) {
    for (const char* name : {"a", "b"}) {
      fs::create_symlink("../d" + std::to_string(i + 1), tree.root() / ("d" + std::to_string(i)) / name);
    }
  }
}

// Every entry a pattern lists and every path it names past a wildcard
// counts, links followed; a part before the first wildcard, a folder that
// is not there and a file matched on the way cost nothing more.
TEST(RustMemberPaths, CountsThePathsAPatternReaches) {
  const struct {
    const char* name;
    std::function<std::string(const fs::path&)> pattern;  // given the tree's folder
    std::size_t paths;
  } cases[] = {
      {"the folder of the members", [](const fs::path&) { return "crates/*"; }, 4},
      {"entries that do not match", [](const fs::path&) { return "crates/[ab]*"; }, 4},
      {"a name past the wildcard", [](const fs::path&) { return "crates/*/sub"; }, 8},
      {"no wildcard", [](const fs::path&) { return "crates/a"; }, 0},
      {"no such folder", [](const fs::path&) { return "none/*"; }, 0},
      {"an absolute pattern", [](const fs::path& root) { return (root / "crates").string() + "/*"; }, 4},
      {"folders of links", [](const fs::path&) { return "d0/*/*/*/*/*"; }, 2 + 4 + 8 + 16 + 32},
      {"any depth", [](const fs::path&) { return "crates/**"; }, 4 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared_test::TempTree tree;
    tree.file("crates/a/sub/Cargo.toml");
    tree.dir("crates/b");
    tree.file("crates/c/Cargo.toml");
    tree.file("crates/README.md");
    doubling_links(tree, 5);
    EXPECT_EQ(paths_reached(tree.root(), c.pattern(tree.root()), 1000), c.paths);
  }
}

// Two links that lead back above themselves give `**` paths that double
// with each folder: the count stops at its bound.
TEST(RustMemberPaths, LinksBackUpEndAtTheBound) {
  shared_test::TempTree tree;
  tree.dir("w/x");
  fs::create_symlink("..", tree.root() / "w/x/up");
  fs::create_symlink("..", tree.root() / "w/x/back");
  for (const char* pattern : {"w/**", "w/**/m"}) {
    EXPECT_FALSE(MemberPaths(10'000).expand(tree.root(), pattern)) << pattern;
  }
}

}  // namespace
