// The one walk before languages are chosen: C and C++ sources, and the
// files of languages whose markers the analysed folder lacks.
#include "cli/config/tree_survey.hpp"
#include "cli/config/unread_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/pipeline/tests/temp_tree.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/languages/go/plugin.hpp"
#include "plugins/languages/python/plugin.hpp"
#include "plugins/languages/typescript/plugin.hpp"

namespace cli::config {
namespace {

using Texts = std::vector<std::string>;
using Sizes = std::vector<std::size_t>;

// The built-in table of every language.
PluginTables shipped_tables() {
  // Each language's built-in copy, so the survey sees the extensions, skip folders and markers
  // each language ships with.
  PluginTables tables;
  for (const char* lang : {"c", "cpp", "csharp", "go", "js", "md", "python", "rust", "ts"}) {
    tables.emplace(lang, plugins::config::builtin_copy(*plugins::config::chain_of_plugin(lang)));
  }
  return tables;
}

void fill(const cli::testing::TempTree& tree, const Texts& files) {
  // Only the paths matter to the survey, so every file is written empty.
  for (const std::string& file : files) tree.write(file, "");
}

TEST(TreeSurvey, CountsCAndCppSourcesNotHeaders) {
  const cli::testing::TempTree tree("survey");
  fill(tree, {"a.c", "b.cpp", "c.cc", "d.cxx", "e.h", "f.hpp", "g.C", "h.c++", "build/i.cpp",
                             ".hidden/j.cpp", "k.ipp", ".c", "src/l.c"});
  // Worked: C counts a.c and src/l.c, giving 2, and C++ counts b.cpp, c.cc and d.cxx, giving 3.
  // Headers, g.C, h.c++, k.ipp, the bare .c, build/i.cpp and .hidden/j.cpp count for neither.
  const TreeSurvey survey = survey_tree(shipped_tables(), {}, true, tree.root(), {});
  ASSERT_TRUE(survey.sources);
  EXPECT_EQ(survey.sources->c, 2U);
  EXPECT_EQ(survey.sources->cpp, 3U);
  // No unmarked language was asked for, so none is listed.
  EXPECT_TRUE(survey.unmarked.empty());
}

// Each language's own skip list holds for its sources; a folder both skip
// is pruned.
TEST(TreeSurvey, EachCFamilyLanguageSkipsItsOwnFolders) {
  const cli::testing::TempTree tree("survey");
  fill(tree, {"gen/a.c", "gen/b.cpp", "vendor/c.cpp", "both/d.c", "both/e.cpp"});
  PluginTables tables = shipped_tables();
  // Worked: C skips gen and both, losing a.c and d.c, so it counts 0. C++ skips vendor and both
  // but still walks gen, so gen/b.cpp makes 1.
  tables["c"].insert_or_assign("skip_dirs", toml::array{"gen", "both"});
  tables["cpp"].insert_or_assign("skip_dirs", toml::array{"vendor", "both"});
  const TreeSurvey survey = survey_tree(tables, {}, true, tree.root(), {});
  ASSERT_TRUE(survey.sources);
  EXPECT_EQ(survey.sources->c, 0U);
  EXPECT_EQ(survey.sources->cpp, 1U);  // gen/b.cpp
}

TEST(TreeSurvey, LanguagesWithoutTheirMarkers) {
  struct Case {
    Texts files;
    Texts unmarked;
  };
  // Only markers at the root count, so pkg/go.mod leaves Go unmarked; in each case the unmarked
  // languages come back in name order.
  const Case cases[] = {
      {{}, {"go", "js", "python", "rust", "ts"}},
      {{"go.mod", "package.json", "tsconfig.json"}, {"python", "rust"}},
      {{"setup.cfg", "Cargo.toml", "pkg/go.mod"}, {"go", "js", "ts"}},
  };
  for (const Case& c : cases) {
    const cli::testing::TempTree tree("survey");
    fill(tree, c.files);
    EXPECT_EQ(unmarked_languages(shipped_tables(), tree.root()), c.unmarked);
  }
}

TEST(TreeSurvey, FilesAndMarkerFoldersOfUnmarkedLanguages) {
  const cli::testing::TempTree tree("survey");
  fill(tree, {"packages/a/tsconfig.json", "packages/a/src/x.ts", "packages/a/src/y.tsx",
                             "packages/a/node_modules/dep/z.ts", "packages/a/node_modules/dep/tsconfig.json",
                             "packages/b/vite.config.ts", "packages/b/tsconfig.json", "lib/index.d.ts",
                             "lib/index.d.cts", "types/shapes.ts", "tools/gen.py",
                             "crates/c/Cargo.toml", "crates/c/src/lib.rs", "a.c", "b.cpp"});
  const std::vector<LanguageToCount> unmarked = {{"python", {}}, {"rust", {}}, {"ts", {"types/**"}}};
  const TreeSurvey survey = survey_tree(shipped_tables(), unmarked, false, tree.root(), {});
  EXPECT_FALSE(survey.sources);
  ASSERT_EQ(survey.unmarked.size(), 3U);
  const UnmarkedFiles& python = survey.unmarked[0];
  EXPECT_EQ(python.lang, "python");
  EXPECT_EQ(python.counts, (Sizes{1}));
  // Markers are listed in the table's order. No folder holds a Python marker, so there is no
  // folder to name.
  EXPECT_EQ(python.markers, (Texts{"pyproject.toml", "setup.py", "setup.cfg"}));
  EXPECT_TRUE(python.marker_folders.empty());
  const UnmarkedFiles& rust = survey.unmarked[1];
  EXPECT_EQ(rust.extensions, (Texts{"rs"}));
  EXPECT_EQ(rust.counts, (Sizes{1}));
  EXPECT_EQ(rust.marker_folders, (Texts{"crates/c"}));
  EXPECT_TRUE(rust.marker_required);
  EXPECT_FALSE(python.marker_required);
  const UnmarkedFiles& ts = survey.unmarked[2];
  EXPECT_EQ(ts.extensions, (Texts{"ts", "tsx", "mts", "cts"}));
  // node_modules, a configuration file and ignored paths left aside; the
  // declarations counted, and counted apart
  EXPECT_EQ(ts.counts, (Sizes{2, 1, 0, 1}));
  EXPECT_EQ(ts.declarations, 2U);
  // The tsconfig.json under node_modules makes no marker folder.
  EXPECT_EQ(ts.marker_folders, (Texts{"packages/a", "packages/b"}));
}

// A language's files are counted as its run would read them: no test file
// while test files are left out, none outside its source folder, none that
// names no module.
TEST(TreeSurvey, FilesAsTheLanguagesRunWouldReadThem) {
  const cli::testing::TempTree tree("survey");
  fill(tree, {"cmd/main.go", "cmd/main_test.go", "pkg/util.go", "pkg/util_test.go", "__init__.py", "app/__init__.py",
              "app/core.py", "tests/test_core.py", "app/conftest.py", "src/index.ts", "src/index.test.ts",
              "scripts/build.ts", "src/__tests__/a.ts", "src/api.gen.ts"});
  struct Case {
    bool tests;
    Sizes go, python, ts;
  };
  // Worked for Go: with walk.tests set, main.go and util.go make 2; without it the two _test.go
  // files join them for 4. For TypeScript, only src/index.ts counts with it set; without it,
  // src/index.test.ts and src/__tests__/a.ts join. Either way scripts/build.ts and src/api.gen.ts
  // stay out.
  const Case cases[] = {
      {true, {2}, {2}, {1, 0, 0, 0}},
      {false, {4}, {4}, {3, 0, 0, 0}},  // a configuration or generated file stays out
  };
  for (const Case& c : cases) {
    api::WalkOptions walk;
    walk.tests = c.tests;
    // The third field hands the survey what each plugin's run would read, built from the same walk
    // options.
    const std::vector<LanguageToCount> unmarked = {
        {"go", {}, plugins::go::plugin().graph_reads(tree.root(), walk)},
        {"python", {}, plugins::python::plugin().graph_reads(tree.root(), walk)},
        {"ts", {}, plugins::typescript::plugin().graph_reads(tree.root(), walk)}};
    const TreeSurvey survey = survey_tree(shipped_tables(), unmarked, false, tree.root(), {});
    ASSERT_EQ(survey.unmarked.size(), 3U);
    EXPECT_EQ(survey.unmarked[0].counts, c.go) << c.tests;
    EXPECT_EQ(survey.unmarked[1].counts, c.python) << c.tests;
    EXPECT_EQ(survey.unmarked[2].counts, c.ts) << c.tests;  // below src alone
  }
}

// The folders of the warning for a language left out are the folders that
// hold its markers, each named once and counted once, however many markers
// one of them holds.
TEST(TreeSurvey, TheWarningNamesEachMarkerFolderOnce) {
  struct Case {
    Texts files;
    std::string folders;
  };
  // Worked: five folders, sorted, are printed as the first three and 2 more. A folder holding two
  // markers is named and counted once, so a and b make two. With more than one folder, the advice
  // names the first marker, pyproject.toml, rather than a folder.
  const Case cases[] = {
      {{"python/pyproject.toml", "python/setup.py", "python/app.py"},
       "; python holds one → run with `--plugins python`, or analyse python"},
      {{"alpha/pyproject.toml", "alpha/setup.py", "beta/setup.cfg", "beta/setup.py", "gamma/setup.py",
        "delta/pyproject.toml", "delta/setup.cfg", "epsilon/setup.py", "alpha/app.py"},
       "; alpha, beta, delta and 2 more folders hold one → run with `--plugins python`, or analyse one of the "
       "folders that hold a pyproject.toml"},
      {{"a/setup.py", "a/setup.cfg", "b/setup.py", "a/app.py"},
       "; a and b hold one → run with `--plugins python`, or analyse one of the folders that hold a pyproject.toml"},
  };
  for (const Case& c : cases) {
    const cli::testing::TempTree tree("survey");
    fill(tree, c.files);
    const PluginTables tables = shipped_tables();
    const TreeSurvey survey = survey_tree(tables, std::vector<LanguageToCount>{{"python", {}}}, false, tree.root(), {});
    ASSERT_EQ(survey.unmarked.size(), 1U);
    const std::vector<UnreadLanguage> unread = unread_languages(survey.unmarked, {}, tables);
    // Only the tail after "which holds none" is compared, because the part before it names the
    // temporary root.
    const std::string warning = unread_warning(survey.unmarked[0], {}, unread, tables, tree.root());
    const std::string opening = "which holds none";
    const size_t after = warning.find(opening);
    ASSERT_NE(after, std::string::npos) << warning;
    EXPECT_EQ(warning.substr(after + opening.size()), c.folders) << warning;
  }
}

TEST(TreeSurvey, NothingAskedNothingFound) {
  const cli::testing::TempTree tree("survey");
  fill(tree, {"a.cpp", "b.ts"});
  // With no language asked for and no C-family count, the survey finds nothing, although a.cpp and
  // b.ts are there.
  const TreeSurvey survey = survey_tree(shipped_tables(), {}, false, tree.root(), {});
  EXPECT_FALSE(survey.sources);
  EXPECT_TRUE(survey.unmarked.empty());
}

TEST(TreeSurvey, ExtensionsOfATable) {
  // Entries that are not strings are dropped. source_ext is read only when extensions is absent,
  // so an empty extensions list wins over it, and an empty table gives none.
  EXPECT_EQ(table_extensions(toml::table{{"extensions", toml::array{"py", 3, "pyi"}}}), (Texts{"py", "pyi"}));
  EXPECT_EQ(table_extensions(toml::table{{"source_ext", "rs"}}), (Texts{"rs"}));
  EXPECT_EQ(table_extensions(toml::table{{"extensions", toml::array{}}, {"source_ext", "rs"}}), Texts{});
  EXPECT_EQ(table_extensions(toml::table{}), Texts{});
}

}  // namespace
}  // namespace cli::config
