#include "plugins/walker/file_counts.hpp"

#include "plugins/walker/source_files.hpp"
#include "plugins/walker/tests/temp_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;
using Counts = std::vector<std::size_t>;

// One set of the walk, owning its lists.
struct CountedLists {
  Words extensions, skip_dirs, skip_suffixes, markers;
  plugins::walker::CountedSet set() const { return {extensions, skip_dirs, skip_suffixes, markers, {}}; }
};

std::vector<plugins::walker::SetCount> counts_below(const walker_test::TempTree& tree,
                                                    const std::vector<CountedLists>& lists) {
  std::vector<plugins::walker::CountedSet> sets;
  for (const CountedLists& one : lists) sets.push_back(one.set());
  return plugins::walker::count_files(tree.root(), {true, true, true}, sets);
}

// Each set counts by the extension test of every walk of source files.
TEST(FileCounts, CountsEachExtensionAsASourceWalkListsIt) {
  walker_test::TempTree tree;
  for (const char* file : {"a.c", "b.cpp", "c.cc", "d.cxx", "e.h", "f.hpp", "g.C", "h.c++", ".hidden/j.cpp",
                           "k.ipp", ".c", "src/l.c", "m.tar.c", "n."}) {
    tree.file(file);
  }
  tree.symlink("a.c", "link.c");
  const auto counts = counts_below(tree, {{{"c"}, {}, {}, {}}, {{"cpp", "cc", "cxx"}, {}, {}, {}}, {{"", "h"}, {}, {}, {}}});
  EXPECT_EQ(counts[0].by_extension, (Counts{3}));  // a.c, src/l.c, m.tar.c
  EXPECT_EQ(counts[1].by_extension, (Counts{1, 1, 1}));
  EXPECT_EQ(counts[2].by_extension, (Counts{1, 1}));  // "n." has an empty extension
  EXPECT_EQ(counts[1].total(), 3U);
}

// Each set's own skip list holds for its files and markers; a folder every
// set skips is not entered.
TEST(FileCounts, EachSetSkipsItsOwnFolders) {
  walker_test::TempTree tree;
  for (const char* file : {"gen/a.c", "gen/b.cpp", "vendor/c.cpp", "both/d.c", "both/e.cpp", "a/gen/f.cpp",
                           "vendor/x/package.json", "gen/package.json", "package.json"}) {
    tree.file(file);
  }
  const auto counts = counts_below(tree, {{{"c"}, {"gen", "both"}, {}, {"package.json"}},
                                          {{"cpp"}, {"vendor", "both"}, {}, {"package.json"}}});
  EXPECT_EQ(counts[0].total(), 0U);
  EXPECT_EQ(counts[1].total(), 2U);  // gen/b.cpp, a/gen/f.cpp
  EXPECT_EQ(counts[0].marker_folders, (Words{"", "vendor/x"}));
  EXPECT_EQ(counts[1].marker_folders, (Words{"", "gen"}));
}

TEST(FileCounts, SkipSuffixesAndMarkerFolders) {
  walker_test::TempTree tree;
  for (const char* file : {"vite.config.ts", "src/a.ts", "src/a.min.ts", "packages/b/tsconfig.json",
                           "packages/a/tsconfig.json", "packages/a/src/b.ts", "tsconfig.json.bak"}) {
    tree.file(file);
  }
  tree.dir("packages/c/tsconfig.json");  // a folder of that name is no marker file
  const auto counts = counts_below(tree, {{{"ts"}, {}, {".config.ts", ".min.ts"}, {"tsconfig.json"}}});
  EXPECT_EQ(counts[0].total(), 2U);
  EXPECT_EQ(counts[0].marker_folders, (Words{"packages/a", "packages/b"}));
}

// A folder is noted once whatever number of the set's markers it holds.
TEST(FileCounts, AFolderOfSeveralMarkersIsNotedOnce) {
  struct Case {
    const char* name;
    Words files;
    Words folders;
  };
  const Case cases[] = {
      {"two markers in one folder", {"python/pyproject.toml", "python/setup.py"}, {"python"}},
      {"three in the root and two below",
       {"pyproject.toml", "setup.py", "setup.cfg", "alpha/setup.py", "alpha/setup.cfg"},
       {"", "alpha"}},
      {"five folders, some of two",
       {"alpha/pyproject.toml", "alpha/setup.py", "beta/setup.cfg", "beta/setup.py", "gamma/setup.py",
        "delta/pyproject.toml", "delta/setup.cfg", "epsilon/setup.py"},
       {"alpha", "beta", "delta", "epsilon", "gamma"}},
      {"one marker a folder", {"a/setup.py", "b/setup.cfg"}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    walker_test::TempTree tree;
    for (const std::string& file : c.files) tree.file(file);
    const auto counts = counts_below(tree, {{{"py"}, {}, {}, {"pyproject.toml", "setup.py", "setup.cfg"}}});
    EXPECT_EQ(counts[0].marker_folders, c.folders) << c.name;
  }
}

// A set's own filter sees each path below the root.
TEST(FileCounts, KeepDecidesLast) {
  walker_test::TempTree tree;
  for (const char* file : {"gen/a.py", "src/gen/b.py", "c.py", "gen/d.txt"}) tree.file(file);
  const Words extensions = {"py"};
  std::vector<std::string> asked;
  const plugins::walker::CountedSet set{extensions, {}, {}, {}, [&](std::string_view relative) {
                                          asked.emplace_back(relative);
                                          return !relative.starts_with("gen/");
                                        }};
  const auto counts = plugins::walker::count_files(tree.root(), {true, true, true}, std::span(&set, 1));
  EXPECT_EQ(counts[0].total(), 2U);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (Words{"c.py", "gen/a.py", "src/gen/b.py"}));
}

TEST(FileCounts, NoSetsNoWalk) {
  walker_test::TempTree tree;
  tree.file("a.c");
  EXPECT_TRUE(counts_below(tree, {}).empty());
}

// Below the top of a work tree, the `.gitignore` files above the counted
// folder apply as they do to the walk of source files, and a file git
// tracks is counted whatever they say: the survey counts what each
// language's walk lists.
TEST(FileCounts, RulesAboveTheFolderCountAsTheSourceWalkListsThem) {
  walker_test::TempTree tree;
  tree.repository("top");
  tree.file("top/.gitignore", "*.gen.c\n/pkg/x.c\ngen/\n");
  for (const char* file : {"a.c", "b.gen.c", "x.c", "sub/x.c", "gen/g.c", "tracked.gen.c"}) {
    tree.file(std::string("top/pkg/") + file);
  }
  const std::filesystem::path folder = tree / "top/pkg";
  api::Tracked tracked([&] {
    return std::optional<api::TrackedFiles>(api::TrackedFiles{folder.string(), {"tracked.gen.c"}});
  });
  plugins::walker::Switches switches{true, true, true};
  switches.tracked = &tracked;
  const Words extensions = {"c"};
  const std::vector<plugins::walker::CountedSet> sets = {{extensions, {}, {}, {}, {}}};
  const auto counts = plugins::walker::count_files(folder, switches, sets);
  const std::vector<std::string> listed = plugins::walker::source_files(folder, {}, switches, extensions);
  EXPECT_EQ(listed,
            (Words{folder.string() + "/a.c", folder.string() + "/sub/x.c", folder.string() + "/tracked.gen.c"}));
  EXPECT_EQ(counts[0].by_extension, (Counts{listed.size()}));
}

}  // namespace
