// Narrowing the gate by place (--focus-path) and by rule (--focus), and the
// focus text shown in the findings.
#include <gtest/gtest.h>

#include "cli/check/focus.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "cli/config/model.hpp"
#include "cli/grammar.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "platform/toml/document.hpp"
#include "plugin-api/merge.hpp"

namespace {

using cli::check::FocusPattern;
using cli::check::FocusReach;
using cli::check::make_focus_filter;
using check_testing::violation;

std::vector<std::string> values(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(FocusFilter, PatternsFromValues) {
  struct Case {
    const char* target;
    std::vector<std::string> values;
    std::vector<FocusPattern> patterns;
  };
  const std::string cwd = "/home/u/work";
  const Case cases[] = {
      // The same folder, spelled three ways.
      {"/home/u/work/proj", values({"./src/", "src", "src///"}),
       {{"src", std::nullopt}, {"src", std::nullopt}, {"src", std::nullopt}}},
      // Nothing left after normalising: no pattern.
      {"/home/u/work/proj", values({"./", "/", "././"}), {}},
      // The target itself and paths below it, as typed on the command line.
      {"proj", values({"proj", "proj/", "./proj/src/a.py", "projx"}),
       {{"proj", ""}, {"proj", ""}, {"proj/src/a.py", "src/a.py"}, {"projx", std::nullopt}}},
      // Absolute and relative forms meet through the current directory.
      {"proj", values({"/home/u/work/proj/src", "/home/u/work/proj"}),
       {{"/home/u/work/proj/src", "src"}, {"/home/u/work/proj", ""}}},
      {"/home/u/work/proj/", values({"proj/lib", "/home/u/work/proj/"}),
       {{"proj/lib", "lib"}, {"/home/u/work/proj", ""}}},
      // A target of "." is the current directory.
      {".", values({"src", "/home/u/work/src", "/home/u/work"}),
       {{"src", "src"}, {"/home/u/work/src", "src"}, {"/home/u/work", ""}}},
      // "." and ".." are resolved by the text on both sides.
      {"/home/u/work/proj", values({"proj/./src/../lib", "./proj//lib/", "/home/u/work/proj/x/../lib"}),
       {{"proj/./src/../lib", "lib"}, {"proj//lib", "lib"}, {"/home/u/work/proj/x/../lib", "lib"}}},
      {"/home/u/work/./proj/", values({"proj/src"}), {{"proj/src", "src"}}},
      // A folder that holds the target selects all of it, as the target does.
      {"/home/u/work/proj", values({".", "..", "/home/u", "/."}), {{".", ""}, {"..", ""}, {"/home/u", ""}, {"/.", ""}}},
      // Outside the target a value is a path inside it as written there,
      // resolved the same way, or a full path that selects nothing of it.
      {"/srv/proj", values({"src/../lib", "a/..", "../x", "/home/u/work/src", "//srv//proj//src"}),
       {{"lib", std::nullopt},
        {".", ""},
        {"../x", std::nullopt},
        {"/home/u/work/src", std::nullopt},
        {"//srv//proj//src", "src"}}},
  };
  for (const Case& c : cases) {
    const auto filter = make_focus_filter(c.values, c.target, cwd);
    EXPECT_EQ(filter.patterns, c.patterns) << c.target << " " << c.values.front();
  }
  EXPECT_EQ(make_focus_filter(values({"a"}), "/t//", cwd).target, "/t");
}

// Every spelling of the target itself, from inside it, scopes to the whole
// target; "./" and "/" make no pattern, which filters nothing either.
TEST(FocusFilter, TheTargetItselfSelectsEverything) {
  const std::string target = "/home/u/work/proj";
  struct Case {
    const char* cwd;
    const char* value;
  };
  const Case cases[] = {
      {"/home/u/work/proj", "."},       {"/home/u/work/proj", "./."},
      {"/home/u/work/proj", "a/.."},    {"/home/u/work/proj", "../proj"},
      {"/home/u/work/proj", "../proj/"}, {"/home/u/work/proj", "/home/u/work/proj"},
      {"/home/u/work/proj/src", ".."},  {"/home/u/work", "proj"},
      {"/home/u/work", "./proj/."},     {"/home/u/work", "proj/src/.."},
  };
  for (const Case& c : cases) {
    const auto pattern = cli::check::make_focus_pattern(c.value, target, c.cwd);
    ASSERT_TRUE(pattern) << c.value << " in " << c.cwd;
    EXPECT_EQ(pattern->relative, std::optional<std::string>("")) << c.value << " in " << c.cwd;
  }
  for (const char* none : {"./", "/", "././", "//"}) {
    EXPECT_FALSE(cli::check::make_focus_pattern(none, target, target)) << none;
  }
}

// A value spelled through a symbolic link to the target, or to a folder of
// it, names that place: compared with the input as given and, links
// followed, with where the target leads. `gate` is the target, `lnk` a link
// to it, `deep` a link to its `pkg`, `away` a link out of it.
TEST(FocusFilter, ValuesSpelledThroughLinks) {
  const cli::testing::TempTree tree{"focus-links"};
  tree.write("gate/pkg/a.py", "");
  tree.write("elsewhere/pkg/a.py", "");
  std::filesystem::create_directory_symlink("gate", tree / "lnk");
  std::filesystem::create_directory_symlink("gate/pkg", tree / "deep");
  std::filesystem::create_directory_symlink("elsewhere", tree / "away");
  const std::string root = tree.root().string();
  const std::string target = (tree / "gate").string();
  // Inside the target: `alias` leads to `pkg`, `self` to the target itself,
  // `out` out of it.
  std::filesystem::create_directory_symlink("pkg", tree / "gate/alias");
  std::filesystem::create_directory_symlink(".", tree / "gate/self");
  std::filesystem::create_directory_symlink("../elsewhere", tree / "gate/out");
  struct Case {
    std::string cwd;
    std::string input;  // "" for none
    std::string value;
    std::optional<std::string> relative;
    std::optional<std::string> led = std::nullopt;
  };
  const Case cases[] = {
      {root, "lnk", "lnk/pkg", "pkg"},
      {root, "lnk", "./lnk/pkg/", "pkg"},
      {root, "lnk", root + "/lnk/pkg", "pkg"},
      {root, "lnk", "lnk", ""},
      {root, "lnk", "lnk/pkg/removed.py", "pkg/removed.py"},
      {root, "", "lnk/pkg", "pkg"},
      {root, "", root + "/lnk/pkg/a.py", "pkg/a.py"},
      {root, "", "deep/a.py", "pkg/a.py"},
      {root, "gate", "lnk/pkg", "pkg"},
      // From the target's folder, reached through `lnk` ($PWD shows the link).
      {target, ".", root + "/lnk/pkg", "pkg"},
      {target, ".", "../lnk/pkg", "pkg"},
      {target, "", root + "/lnk", ""},
      // Out of the target: no link makes these a place of it.
      {root, "lnk", "away/pkg", std::nullopt},
      {root, "lnk", root + "/away/pkg", std::nullopt},
      // Through a link inside the target: where it is and where it leads,
      // however the value is spelled.
      {root, "gate", "gate/alias", "alias", "pkg"},
      {root, "gate", "./gate/alias/", "alias", "pkg"},
      {root, "gate", target + "/alias/a.py", "alias/a.py", "pkg/a.py"},
      {root, "lnk", "lnk/alias", "alias", "pkg"},
      {target, ".", "alias", "alias", "pkg"},
      {root, "gate", "alias", std::nullopt, "pkg"},  // relative to the target
      {root, "gate", "gate/self/pkg", "self/pkg", "pkg"},
      {root, "gate", "gate/self", "self", ""},
      {root, "gate", "gate/out", "out", std::nullopt},
      {root, "gate", "gate/pkg", "pkg", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto pattern = cli::check::make_focus_pattern(c.value, target, c.cwd, c.input);
    ASSERT_TRUE(pattern) << c.value;
    EXPECT_EQ(pattern->relative, c.relative) << c.value << " from " << c.cwd << " for input " << c.input;
    EXPECT_EQ(pattern->led, c.led) << c.value << " from " << c.cwd << " for input " << c.input;
  }
}

TEST(FocusFilter, MatchesByRelativeOrFullPath) {
  struct Case {
    FocusPattern pattern;
    const char* relative;
    bool match;
  };
  const Case cases[] = {
      {{"x", ""}, "anything/at/all.py", true},
      {{"x", "src"}, "src", true},
      {{"x", "src"}, "src/a.py", true},
      {{"x", "src"}, "srcx/a.py", false},
      {{"x", "src"}, "lib/src/a.py", false},
      {{"src", std::nullopt}, "src/a.py", true},
      {{"src/a.py", std::nullopt}, "src/a.py", true},
      {{"src", std::nullopt}, "src2/a.py", false},
      // Without Q, the full path is tried as well.
      {{"/t/src", std::nullopt}, "src/a.py", true},
      {{"/t", std::nullopt}, "a.py", true},
      {{"/t/lib", std::nullopt}, "src/a.py", false},
      // Where a link leads matches as Q does, beside Q or P.
      {{"x", "alias", "pkg"}, "pkg/a.py", true},
      {{"x", "alias", "pkg"}, "alias/a.py", true},
      {{"x", "alias", "pkg"}, "pkgx/a.py", false},
      {{"alias", std::nullopt, "pkg"}, "pkg", true},
      {{"x", "self", ""}, "any/a.py", true},
  };
  for (const Case& c : cases) {
    const std::string full = std::string("/t/") + c.relative;
    EXPECT_EQ(cli::check::focus_path_matches(c.pattern, c.relative, full), c.match)
        << c.pattern.path << " vs " << c.relative;
  }
}

TEST(FocusFilter, KeepsOnlyPlacedViolationsUnderAPattern) {
  std::vector<graph::Violation> vs = {
      violation("cycle.mutual", "CYC", "{target}/src/a.py", 2),
      violation("check.bad", "LNT", "", 1),
      violation("threshold.file.sloc", "SIZ", "{target}/lib/b.py", 1),
      violation("threshold.file.sloc", "SIZ", "{target}/", 1),
      violation("threshold.file.sloc", "SIZ", "ext:os", 1),
  };
  auto focused = vs;
  cli::check::apply_path_focus(make_focus_filter(values({"./src/"}), "/p/proj", "/p"), focused);
  ASSERT_EQ(focused.size(), 1u);
  EXPECT_EQ(focused[0].location, "{target}/src/a.py");

  // The absolute target keeps every violation that has a place in it.
  focused = vs;
  cli::check::apply_path_focus(make_focus_filter(values({"/p/proj"}), "/p/proj", "/p"), focused);
  EXPECT_EQ(focused.size(), 2u);

  // So does "." from inside the target.
  focused = vs;
  cli::check::apply_path_focus(make_focus_filter(values({"."}), "/p/proj", "/p/proj"), focused);
  EXPECT_EQ(focused.size(), 2u);

  // A value that makes no pattern filters nothing.
  focused = vs;
  cli::check::apply_path_focus(make_focus_filter(values({"./"}), "/p/proj", "/p"), focused);
  EXPECT_EQ(focused, vs);
}

// A snapshot of the tree below: "pkg/a.py" and "gen/x.py" (a module with no
// file of its own) are modules, "docs" is an empty folder and "README.md" a
// file of no language. Links: "alias" leads to "pkg", "to_docs" and
// "to_readme" to those, "out" out of the tree, "dangling" nowhere, "loop"
// to itself.
class FocusPathNames : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.write("pkg/a.py", "");
    tree_.write("README.md", "");
    outside_.write("b.py", "");
    std::filesystem::create_directories(tree_ / "docs");
    std::filesystem::create_directory_symlink("pkg", tree_ / "alias");
    std::filesystem::create_directory_symlink("docs", tree_ / "to_docs");
    std::filesystem::create_symlink("README.md", tree_ / "to_readme");
    std::filesystem::create_directory_symlink(outside_.root(), tree_ / "out");
    std::filesystem::create_symlink("nosuch", tree_ / "dangling");
    std::filesystem::create_symlink("loop", tree_ / "loop");
    graph::LevelGraph files;
    files.nodes = {check_testing::file_node("{target}/pkg/a.py"), check_testing::file_node("{target}/gen/x.py"),
                   check_testing::file_node("ext:os", {}, "external")};
    snapshot_.target = tree_.root().string();
    snapshot_.languages.emplace("python", check_testing::language_with(std::move(files)));
  }

  cli::testing::TempTree tree_{"focus"};
  cli::testing::TempTree outside_{"focus-outside"};
  graph::Snapshot snapshot_;
};

TEST_F(FocusPathNames, AModuleAFileOrAFolderOfTheTree) {
  const std::string root = tree_.root().string();
  const std::string parent = tree_.root().parent_path().string();
  struct Case {
    std::string value;
    std::string cwd;
    bool on_disk;    // names something with the tree on disk
    bool snapshot;   // names something of the snapshot alone
  };
  const Case cases[] = {
      {"pkg", root, true, true},
      {"pkg/a.py", root, true, true},
      {root + "/pkg", parent, true, true},
      {"gen", root, true, true},
      {"docs", root, true, false},
      {"./README.md", root, true, false},
      {"docs", "/nowhere", true, false},  // inside the target as written there
      {".", root, true, true},
      {"../" + tree_.root().filename().string(), root, true, true},
      {"..", root, true, true},
      {"nosuch/dir", root, false, false},
      {"pk", root, false, false},
      {"pkg/b.py", root, false, false},
      {"../elsewhere", root, false, false},
      {"/elsewhere/pkg", root, false, false},
      {"ext:os", root, false, false},
      // Through links: where a link leads, if that lies in the tree.
      {"alias", root, true, true},
      {"alias/a.py", root, true, true},
      {root + "/alias", parent, true, true},
      {"alias", "/nowhere", true, true},
      {"to_docs", root, true, false},
      {"to_readme", root, true, false},
      {"out", root, false, false},
      {"out/b.py", root, false, false},
      {"dangling", root, false, false},
      {"loop", root, false, false},
  };
  for (const Case& c : cases) {
    const auto pattern = cli::check::make_focus_pattern(c.value, snapshot_.target, c.cwd);
    ASSERT_TRUE(pattern) << c.value;
    EXPECT_EQ(cli::check::focus_pattern_names_something(*pattern, snapshot_, tree_.root()), c.on_disk)
        << c.value << " in " << c.cwd;
    EXPECT_EQ(cli::check::focus_pattern_names_something(*pattern, snapshot_, std::nullopt), c.snapshot)
        << c.value << " in " << c.cwd;
    // A place of the tree that is no module's is told apart.
    const FocusReach reach = c.snapshot ? FocusReach::Module : c.on_disk ? FocusReach::Place : FocusReach::Nothing;
    EXPECT_EQ(cli::check::focus_pattern_reach(*pattern, snapshot_, tree_.root()), reach) << c.value << " in " << c.cwd;
  }
}

// One reading of the values gives the filter, one pattern per value that
// makes one, and what each names: a value through "alias" keeps what "pkg"
// holds, the others are listed, in order, as naming nothing, and each makes
// a warning line that ends as the command says.
TEST_F(FocusPathNames, OneReadingGivesTheFilterAndWhatEachValueNames) {
  const std::string cwd = tree_.root().string();
  const auto paths = cli::check::read_focus_paths(values({"nosuch", "alias", "./", "out"}), snapshot_, tree_.root(), cwd);
  ASSERT_EQ(paths.filter.patterns.size(), 3u);
  EXPECT_EQ(paths.filter.patterns[1], (FocusPattern{"alias", "alias", "pkg"}));
  EXPECT_EQ(paths.filter.target, snapshot_.target);
  EXPECT_EQ(paths.unnamed, values({"nosuch", "out"}));
  EXPECT_TRUE(paths.some_named);
  EXPECT_TRUE(paths.on_disk);
  const std::string why = "no file, folder or module of the target lies there; it selects no module";
  EXPECT_EQ(cli::check::focus_path_warnings(paths, "it selects no module", "nothing there"),
            values({("⚠ --focus-path 'nosuch': " + why).c_str(), ("⚠ --focus-path 'out': " + why).c_str()}));
  std::vector<graph::Violation> vs = {violation("cycle.mutual", "CYC", "{target}/pkg/a.py", 2),
                                      violation("cycle.mutual", "CYC", "{target}/gen/x.py", 2)};
  cli::check::apply_path_focus(paths.filter, vs);
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs[0].location, "{target}/pkg/a.py");

  const auto none = cli::check::read_focus_paths({}, snapshot_, std::nullopt, cwd);
  EXPECT_TRUE(none.filter.patterns.empty());
  EXPECT_TRUE(none.unnamed.empty());
  EXPECT_FALSE(none.on_disk);
}

// A value that names nothing is left out with a warning naming it while
// another value names something; when none does, the first is refused, with
// why, the target, the forms a value takes and a similar place when there
// is one. Values that make no pattern are never judged.
TEST_F(FocusPathNames, NothingNamedWarnsOrIsAUsageError) {
  const cli::CommandSpec root = cli::build_cli();
  const cli::CommandPath path = {&root, root.find_subcommand("check")};
  const std::string cwd = tree_.root().string();
  const auto all_named = cli::check::check_focus_paths(
      cli::check::read_focus_paths(values({"pkg", "./", ".", "gen"}), snapshot_, tree_.root(), cwd), snapshot_, path);
  EXPECT_FALSE(all_named.refusal);
  EXPECT_TRUE(all_named.warnings.empty());

  // A place of the tree under which no module lies is gated as it is, and
  // passes, but not in silence; alone or with others, before the values
  // that name nothing or after.
  const std::string moduleless =
      "no analysed module lies under it (its files are of no analysed language, ignored, or outside the folders "
      "the languages walk); the gate checks nothing there";
  const struct {
    std::vector<std::string> values;
    std::vector<std::string> warnings;
  } placed[] = {
      {values({"docs"}), {"⚠ --focus-path 'docs': " + moduleless}},
      {values({"pkg", "README.md", "to_docs"}),
       {"⚠ --focus-path 'README.md': " + moduleless, "⚠ --focus-path 'to_docs': " + moduleless}},
      {values({"docs", "gone"}),
       {"⚠ --focus-path 'gone': no file, folder or module of the target lies there; the gate checks the other paths",
        "⚠ --focus-path 'docs': " + moduleless}},
  };
  for (const auto& c : placed) {
    const auto judged = cli::check::check_focus_paths(cli::check::read_focus_paths(c.values, snapshot_, tree_.root(), cwd),
                                                      snapshot_, path);
    EXPECT_FALSE(judged.refusal) << c.values.front();
    EXPECT_EQ(judged.warnings, c.warnings) << c.values.front();
  }

  struct Warned {
    std::vector<std::string> values;
    bool on_disk;
    std::vector<std::string> warnings;
  };
  const std::string disk_why = "no file, folder or module of the target lies there; the gate checks the other paths";
  const std::string snapshot_why = "no module of the snapshot lies there; the gate checks the other paths";
  const Warned warned[] = {
      {values({"pkg/a.py", "pkg/removed.py"}), true, {"⚠ --focus-path 'pkg/removed.py': " + disk_why}},
      {values({"gone", "pkg", "a\x1b[2Jb"}), true,
       {"⚠ --focus-path 'gone': " + disk_why, "⚠ --focus-path 'a\\x1b[2Jb': " + disk_why}},
      {values({"a\nb", "./", "docs", "gen"}), false,
       {"⚠ --focus-path 'a\\nb': " + snapshot_why, "⚠ --focus-path 'docs': " + snapshot_why}},
      {values({"out", "alias", "dangling"}), true,
       {"⚠ --focus-path 'out': " + disk_why, "⚠ --focus-path 'dangling': " + disk_why}},
  };
  for (const Warned& c : warned) {
    const auto tree = c.on_disk ? std::optional<std::filesystem::path>(tree_.root()) : std::nullopt;
    const auto judged =
        cli::check::check_focus_paths(cli::check::read_focus_paths(c.values, snapshot_, tree, cwd), snapshot_, path);
    EXPECT_FALSE(judged.refusal) << c.values.front();
    EXPECT_EQ(judged.warnings, c.warnings) << c.values.front();
  }

  struct Case {
    std::vector<std::string> values;
    bool on_disk;
    std::string message;
    std::string why;
    std::string tip;  // "" when no similar place is offered
  };
  const Case cases[] = {
      {values({"nosuch/dir", "pkg/b.py"}), true, "invalid value 'nosuch/dir' for '--focus-path <PATH>'",
       "no file, folder or module of the target lies there: the gate would check nothing", ""},
      {values({"./pkgg/"}), true, "invalid value './pkgg/' for '--focus-path <PATH>'",
       "no file, folder or module of the target lies there: the gate would check nothing",
       "tip: a similar value exists: 'pkg'"},
      // "./" makes no pattern: the gate would check "gone" alone.
      {values({"./", "gone"}), true, "invalid value 'gone' for '--focus-path <PATH>'",
       "no file, folder or module of the target lies there: the gate would check nothing", ""},
      {values({"docs"}), false, "invalid value 'docs' for '--focus-path <PATH>'",
       "no module of the snapshot lies there: the gate would check nothing", ""},
      {values({"a\nb"}), false, "invalid value 'a\\nb' for '--focus-path <PATH>'",
       "no module of the snapshot lies there: the gate would check nothing", ""},
  };
  for (const Case& c : cases) {
    const auto tree = c.on_disk ? std::optional<std::filesystem::path>(tree_.root()) : std::nullopt;
    const auto judged =
        cli::check::check_focus_paths(cli::check::read_focus_paths(c.values, snapshot_, tree, cwd), snapshot_, path);
    ASSERT_TRUE(judged.refusal) << c.message;
    EXPECT_TRUE(judged.warnings.empty()) << c.message;
    const cli::UsageError& error = *judged.refusal;
    EXPECT_EQ(error.kind, cli::UsageError::Kind::invalid_value);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.path, path);
    std::vector<std::string> expected = {
        c.why, "target: " + snapshot_.target,
        "[possible values: the target or a path inside it: as given from the current directory, absolute, or "
        "relative to the target]"};
    if (!c.tip.empty()) expected.push_back(c.tip);
    EXPECT_EQ(error.tips, expected) << c.message;
  }
}

TEST(RuleFocus, RuleIdLastSegmentOrGroup) {
  const auto hk = violation("threshold.file.hk", "CPL", "{target}/a.py", 1);
  const auto cycle = violation("cycle.mutual", "CYC", "{target}/a.py", 1);
  const auto check = violation("check.inline_tests_too_large", "TST", "{target}/a.py", 1);
  struct Case {
    std::vector<std::string> values;
    bool hk, cycle, check;
  };
  const Case cases[] = {
      {values({"hk"}), true, false, false},
      {values({"threshold.file.hk"}), true, false, false},
      {values({"CPL"}), true, false, false},
      {values({"CYC"}), false, true, false},
      {values({"cycle"}), false, false, false},
      {values({"cyc"}), false, false, false},
      {values({"inline_tests_too_large"}), false, false, true},
      {values({"TST", "mutual"}), false, true, true},
      {values({"file.hk"}), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::check::rule_in_focus(c.values, hk), c.hk) << c.values.front();
    EXPECT_EQ(cli::check::rule_in_focus(c.values, cycle), c.cycle) << c.values.front();
    EXPECT_EQ(cli::check::rule_in_focus(c.values, check), c.check) << c.values.front();
  }
  std::vector<graph::Violation> all = {hk, cycle, check};
  cli::check::apply_rule_focus({}, all);
  EXPECT_EQ(all.size(), 3u);
}

TEST(FocusText, PartsAsTyped) {
  EXPECT_EQ(cli::check::focus_text({}, {}), "");
  EXPECT_EQ(cli::check::focus_text(values({"./", "src"}), {}), " (focused on path ./, src)");
  EXPECT_EQ(cli::check::focus_text({}, values({"CYC"})), " (focused on rule CYC)");
  EXPECT_EQ(cli::check::focus_text(values({"src"}), values({"hk", "CYC"})),
            " (focused on path src; rule hk, CYC)");
}

// A vocabulary with one project metric and one check rule of its own group.
cli::check::FocusVocabulary sample_vocabulary() {
  cli::check::FocusVocabulary vocabulary;
  vocabulary.groups = {"CPL", "CPX", "CYC", "LNT", "SIZ", "TST"};
  vocabulary.metrics = {"hk", "sloc", "churn"};
  vocabulary.checks = {"inline_tests_too_large"};
  return vocabulary;
}

// A value is known exactly when it would select one of the project's
// rules: the judgement agrees with the filter itself on every value.
TEST(RuleFocus, KnownValuesAreThoseThatSelectARule) {
  const cli::check::FocusVocabulary vocabulary = sample_vocabulary();
  std::vector<graph::Violation> rules = {violation("cycle.mutual", "CYC", "", 1), violation("cycle.chain", "CYC", "", 1),
                                         violation("cycle.unknown", "CYC", "", 1),
                                         violation("check.inline_tests_too_large", "TST", "", 1)};
  for (const std::string& metric : vocabulary.metrics) rules.push_back(violation("threshold.file." + metric, "CPX", "", 1));
  // Rules of the other groups; their own ids are not among the cases.
  for (const char* group : {"CPL", "LNT", "SIZ"}) rules.push_back(violation("check.x_" + std::string(group), group, "", 1));

  struct Case {
    const char* value;
    bool known;
  };
  const Case cases[] = {
      {"CYC", true},           {"TST", true},
      {"cycle.mutual", true},  {"mutual", true},
      {"chain", true},         {"cycle.unknown", true},
      {"unknown", true},       {"threshold.file.hk", true},
      {"hk", true},            {"churn", true},
      {"threshold.file.churn", true},
      {"check.inline_tests_too_large", true},
      {"inline_tests_too_large", true},
      // Case matters, as it does when the gate filters.
      {"cyc", false},          {"HK", false},
      {"Cycle.mutual", false},
      // Typos, partial ids and the empty value select nothing.
      {"nosuchrule", false},   {"cycle", false},
      {"cycle.", false},       {"cycle.lib", false},
      {"threshold", false},    {"threshold.file.", false},
      {"file.hk", false},      {"threshold.hk", false},
      {"threshold.file.nosuch", false},
      {"check.hk", false},     {"check.", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::check::focus_value_known(vocabulary, c.value), c.known) << c.value;
    const std::vector<std::string> one = {c.value};
    const bool selects = std::any_of(rules.begin(), rules.end(),
                                     [&](const graph::Violation& v) { return cli::check::rule_in_focus(one, v); });
    EXPECT_EQ(selects, c.known) << c.value;
  }
}

// The first unknown value is refused as a usage error of `check --focus`,
// with the nearest known value (one that differs only in case first) and
// the values the option accepts.
TEST(RuleFocus, UnknownValueIsAUsageError) {
  const cli::CommandSpec root = cli::build_cli();
  const cli::CommandPath path = {&root, root.find_subcommand("check")};
  const cli::check::FocusVocabulary vocabulary = sample_vocabulary();

  EXPECT_FALSE(cli::check::focus_usage_error(values({"CYC", "hk"}), vocabulary, path));
  EXPECT_FALSE(cli::check::focus_usage_error({}, vocabulary, path));

  struct Case {
    std::vector<std::string> values;
    std::string message;
    std::string tip;  // "" when no similar value is offered
  };
  const Case cases[] = {
      {values({"CYC", "cyc"}), "invalid value 'cyc' for '--focus <RULE|GROUP>'", "tip: a similar value exists: 'CYC'"},
      {values({"cycle.mutal"}), "invalid value 'cycle.mutal' for '--focus <RULE|GROUP>'",
       "tip: a similar value exists: 'cycle.mutual'"},
      {values({"inline_test_too_large"}), "invalid value 'inline_test_too_large' for '--focus <RULE|GROUP>'",
       "tip: a similar value exists: 'inline_tests_too_large'"},
      {values({"nosuchrule", "zzz"}), "invalid value 'nosuchrule' for '--focus <RULE|GROUP>'", ""},
      {values({""}), "invalid value '' for '--focus <RULE|GROUP>'", ""},
  };
  for (const Case& c : cases) {
    const auto error = cli::check::focus_usage_error(c.values, vocabulary, path);
    ASSERT_TRUE(error) << c.message;
    EXPECT_EQ(error->kind, cli::UsageError::Kind::invalid_value);
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->path, path);
    const bool has_tip = !error->tips.empty() && error->tips.front().starts_with("tip: ");
    EXPECT_EQ(has_tip ? error->tips.front() : "", c.tip) << c.message;
    const std::vector<std::string> listing(error->tips.begin() + (has_tip ? 1 : 0), error->tips.end());
    EXPECT_EQ(listing, (std::vector<std::string>{
                           "[possible values: a rule id, the last segment of one, or a group; case-sensitive]",
                           "groups: CPL, CPX, CYC, LNT, SIZ, TST",
                           "cycle rules: cycle.mutual, cycle.chain, cycle.unknown (group CYC)",
                           "threshold rules: threshold.file.<metric>, metrics: churn, hk, sloc",
                           "check rules: check.<name>, names: inline_tests_too_large"}))
        << c.message;
  }
}

// A project's vocabulary: the built-in groups and every file metric, and
// the metrics, checks and check groups its language tables define.
TEST(RuleFocus, VocabularyOfAConfiguration) {
  auto layer = tomlio::parse(R"(
[plugins.base.metrics.churn]
formula_cel = "sloc * 2"

[plugins.python.rules.checks.too_big]
when = "sloc > 10"
message = "big"
group = "TST"

[plugins.go.rules.checks.plain]
when = "sloc > 10"
message = "plain"
)");
  ASSERT_TRUE(layer.ok()) << layer.error().message();
  auto config = cli::config::decode_config(api::deep_merge(cli::config::embedded_defaults(), std::move(*layer)));
  ASSERT_TRUE(config.ok()) << config.error().message();
  const cli::check::FocusVocabulary vocabulary = cli::check::focus_vocabulary(*config);
  EXPECT_EQ(vocabulary.groups, (std::set<std::string, std::less<>>{"CPL", "CPX", "CYC", "LNT", "SIZ", "TST"}));
  EXPECT_EQ(vocabulary.checks, (std::set<std::string, std::less<>>{"plain", "too_big"}));
  for (const char* metric : {"churn", "sloc", "hk", "cognitive", "fan_in"}) {
    EXPECT_TRUE(vocabulary.metrics.contains(metric)) << metric;
  }
  EXPECT_FALSE(vocabulary.metrics.contains("cycle"));
}

}  // namespace
