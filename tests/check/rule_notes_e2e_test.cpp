// What `check` and `report` say of the check rules themselves: a rule
// whose predicate fails on every file it tells anything of is named in a
// warning, once a run, wherever the run starts and whatever it reads (the
// tree, a snapshot, a baseline beside it); and the texts of a finding are
// bounded, with the cut said once, in every format that carries them.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kNotesFixture = fs::path(VORLIX_SOURCE_DIR) / "tests/check/fixtures/notes";
const fs::path kNamesFixture = fs::path(VORLIX_SOURCE_DIR) / "tests/check/fixtures/names";

// The warnings of the fixture's rules that judge no file, in id order.
const std::vector<std::string> kNotesWarnings = {
    "⚠ check `compared_to_text` judged no file: its `when` failed on 4 files and gave true or false on none (the "
    "first app/cli.py: no matching overload for '_>_' applied to (int, string)); the gate checks nothing by this "
    "rule until its predicate is mended",
    "⚠ check `misspelled` reads `slco`, which no language writes and the project does not define: it fails on "
    "every file where its `when` comes to read it, and the gate checks nothing by this rule there until its "
    "predicate is mended",
    "⚠ check `no_such_function` judged no file: its `when` failed on 5 files and gave true or false on none (the "
    "first app/__init__.py: unbound function 'nosuchfn'); the gate checks nothing by this rule until its predicate "
    "is mended",
};

class RuleNotesE2e : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(kNotesFixture, project_, fs::copy_options::recursive); }

  // The program run from `cwd` with `args` and the fixed git facts.
  static e2e::Outcome run_from(const fs::path& cwd, std::vector<std::string> args) {
    return e2e::vorlix(cwd, e2e::cat(std::move(args), e2e::kGitFacts));
  }

  e2e::Scratch dir_;
  const fs::path scratch_ = dir_.path();
  const fs::path project_ = scratch_ / "notes";
};

// From the tree, from another folder and from the root, `check` and
// `report` name each rule that judges no file once, and neither the rule
// that fails on one file and is judged on another nor the one that reads
// a value no file has.
TEST_F(RuleNotesE2e, ARuleThatJudgesNoFileIsNamedOnce) {
  const struct {
    fs::path cwd;
    std::string input;
  } places[] = {{project_, "."}, {scratch_, project_.string()}, {"/", project_.string()}};
  for (const auto& place : places) {
    const e2e::Outcome check = run_from(place.cwd, {"check", place.input});
    EXPECT_EQ(check.status, 0) << place.cwd << "\n" << check.err;
    EXPECT_EQ(check.out, "✓ vorlix check: no violations in notes (python plugin).\n") << place.cwd;
    EXPECT_EQ(e2e::warning_lines(check.err), kNotesWarnings) << place.cwd << "\n" << check.err;

    const e2e::Outcome report =
        run_from(place.cwd, {"report", place.input, "--output.json.path", (scratch_ / "now.json").string(),
                             "--config", "output.html.enabled=false"});
    EXPECT_EQ(report.status, 0) << place.cwd << "\n" << report.err;
    EXPECT_EQ(e2e::warning_lines(report.err), kNotesWarnings) << place.cwd << "\n" << report.err;
  }

  // A snapshot read back is judged by the rules again, and told of again;
  // the baseline judged beside it is not.
  const e2e::Outcome snapshot = run_from(project_, {"check", (scratch_ / "now.json").string()});
  EXPECT_EQ(snapshot.status, 0) << snapshot.err;
  EXPECT_EQ(e2e::warning_lines(snapshot.err), kNotesWarnings) << snapshot.err;
  const e2e::Outcome baseline = run_from(project_, {"check", ".", "--baseline", (scratch_ / "now.json").string()});
  EXPECT_EQ(baseline.status, 0) << baseline.err;
  EXPECT_EQ(e2e::warning_lines(baseline.err), kNotesWarnings) << baseline.err;
}

// In a tree of Go, a rule of every language on a metric the project defines
// for Markdown, which the run does not analyse, and one on a metric that
// gave no value on any file, judge no file and are not named: every file
// lacks their value. A misspelled name is still named, and so is a rule set
// for Go alone on what only Markdown writes, as such. So from the tree,
// from another folder and from the root, with the languages detected or
// named (Markdown finding no file), and on the snapshot read back.
TEST_F(RuleNotesE2e, ANameOfAnotherLanguageOrOfTheProjectIsNoMisspelling) {
  const fs::path tree = scratch_ / "names";
  fs::copy(kNamesFixture, tree, fs::copy_options::recursive);
  const std::vector<std::string> named = {
      "⚠ check `heads` is set for go alone, and its `when` reads `headings`, which go never writes (only md "
      "writes it): it fails on every file where its `when` comes to read it, and the gate checks nothing by this "
      "rule there until it is set where that name is written or its predicate is mended",
      "⚠ check `typo` reads `slco`, which no language writes and the project does not define: it fails on every "
      "file where its `when` comes to read it, and the gate checks nothing by this rule there until its predicate "
      "is mended",
  };
  // The run's own word on the metric that gave no value comes first.
  const std::string no_value =
      "⚠ metric `coupling` produced no value on any node — check its formula (a misspelled input key?) or whether "
      "it is always at its no-signal value";
  const struct {
    fs::path cwd;
    std::vector<std::string> args;
  } runs[] = {
      {tree, {"check", "."}},
      {scratch_, {"check", tree.string()}},
      {"/", {"check", tree.string()}},
      {tree, {"check", ".", "--plugins", "go,md", "--allow-empty"}},
      {"/", {"report", tree.string(), "--output.json.path", (scratch_ / "names.json").string(), "--config",
             "output.html.enabled=false"}},
  };
  for (const auto& run : runs) {
    const e2e::Outcome outcome = run_from(run.cwd, run.args);
    EXPECT_EQ(outcome.status, 0) << run.cwd << "\n" << outcome.err;
    std::vector<std::string> warnings = e2e::warning_lines(outcome.err);
    EXPECT_EQ(warnings, e2e::cat({no_value}, named)) << run.cwd << " " << run.args.size() << "\n" << outcome.err;
  }
  const e2e::Outcome snapshot = run_from(tree, {"check", (scratch_ / "names.json").string()});
  EXPECT_EQ(snapshot.status, 0) << snapshot.err;
  EXPECT_EQ(e2e::warning_lines(snapshot.err), named) << snapshot.err;
}

// What a rule reads is judged from its predicate, whatever its files give:
// a misspelling behind a `&&` that is false on every file, or a `||` that
// is true, is named; so are the code metrics a rule set for Markdown alone
// reads, which no document holds, with the languages that write them. A
// rule of every language on them, and one on what documents do hold or
// may lack, are not. From the tree, from another folder and from the root.
TEST_F(RuleNotesE2e, ANameNoFileWhereTheRuleIsSetHoldsIsNamed) {
  const fs::path docs = scratch_ / "docs";
  e2e::write(docs / "a.md", "# A\n\nSome text.\n\n## B\n\n[b](b.md)\n");
  e2e::write(docs / "b.md", "# B\n");
  e2e::write(docs / "vorlix.toml",
             "version = \"5.0\"\n\n"
             "[plugins.md.rules.checks.md_sloc]\nwhen = \"sloc > 5\"\nmessage = \"{path}\"\n\n"
             "[plugins.md.rules.checks.md_paths]\nwhen = \"headings > 40 && cyclomatic > 3\"\nmessage = \"{path}\"\n\n"
             "[plugins.md.rules.checks.md_linked]\nwhen = \"fan_in > 3 || links > 40 || cycle == 'mutual'\"\n"
             "message = \"{path}\"\n\n"
             "[plugins.base.rules.checks.long]\nwhen = \"sloc > 500\"\nmessage = \"{path}\"\n");
  const std::string md_tail =
      " write it): it fails on every file where its `when` comes to read it, and the gate checks nothing by this "
      "rule there until it is set where that name is written or its predicate is mended";
  const std::vector<std::string> md_named = {
      "⚠ check `md_paths` is set for md alone, and its `when` reads `cyclomatic`, which md never writes (only c, "
      "cpp, csharp, go, js, python, rust and ts" + md_tail,
      "⚠ check `md_sloc` is set for md alone, and its `when` reads `sloc`, which md never writes (only c, cpp, "
      "csharp, go, js, python, rust and ts" + md_tail,
  };

  const fs::path go = scratch_ / "go";
  fs::copy(kNamesFixture, go, fs::copy_options::recursive);
  e2e::write(go / "vorlix.toml",
             "version = \"5.0\"\n\n"
             "[plugins.base.rules.checks.huge]\nwhen = \"sloc > 100000 && slco > 10\"\nmessage = \"{path}\"\n\n"
             "[plugins.base.rules.checks.headed]\nwhen = \"headings > 3 && slco > 10\"\nmessage = \"{path}\"\n\n"
             "[plugins.base.rules.checks.either]\nwhen = \"!(sloc > 0 || nloc > 1 || fan_inn > 2)\"\n"
             "message = \"{path}\"\n");
  const std::string go_tail =
      ", which no language writes and the project does not define: it fails on every file where its `when` comes "
      "to read ";
  const std::vector<std::string> go_named = {
      "⚠ check `either` reads `fan_inn` and `nloc`" + go_tail +
          "them, and the gate checks nothing by this rule there until its predicate is mended",
      "⚠ check `headed` reads `slco`" + go_tail +
          "it, and the gate checks nothing by this rule there until its predicate is mended",
      "⚠ check `huge` reads `slco`" + go_tail + "it, and the gate checks nothing by this rule there until its "
                                               "predicate is mended",
  };
  const struct {
    fs::path tree;
    std::string lang;
    std::vector<std::string> named;
  } trees[] = {{docs, "md", md_named}, {go, "go", go_named}};
  for (const auto& tree : trees) {
    for (const fs::path& cwd : {tree.tree, scratch_, fs::path("/")}) {
      const std::string input = cwd == tree.tree ? "." : tree.tree.string();
      const e2e::Outcome check = run_from(cwd, {"check", input});
      EXPECT_EQ(check.status, 0) << cwd << "\n" << check.err;
      EXPECT_EQ(check.out, "✓ vorlix check: no violations in " + tree.tree.filename().string() + " (" + tree.lang +
                               " plugin).\n")
          << cwd;
      EXPECT_EQ(e2e::warning_lines(check.err), tree.named) << cwd << "\n" << check.err;
    }
  }
}

// A message, why and fix of 200,000 placeholders each (1.2 MB a text)
// make a finding of at most 8 KiB a text in every format of `check` and in
// the SARIF log and Code Quality report of `report`, and so does a message
// within the bound that renders past it; each cut is said once, as what it
// is: a text written past the bound, a text that renders past it.
TEST_F(RuleNotesE2e, TextsOfAMegabyteAreCut) {
  std::string loud;
  for (int i = 0; i < 200'000; ++i) loud += "{path}";
  // 1,300 placeholders, 7,800 bytes, render to 14,300 for app/main.py.
  std::string wide;
  for (int i = 0; i < 1'300; ++i) wide += "{path}";
  e2e::write(project_ / "vorlix.toml", "version = \"5.0\"\n\n[plugins.base.rules.checks.loud]\nwhen = \"true\"\n"
                                       "message = \"" + loud + "\"\nwhy = \"" + loud + "\"\nfix = \"" + loud + "\"\n"
                                       "\n[plugins.base.rules.checks.wide]\nwhen = \"path == 'app/main.py'\"\n"
                                       "message = \"" + wide + "\"\n");
  const std::vector<std::string> cut = {
      "⚠ 5 findings of check `loud` had a message, why or fix written past 8192 bytes, read up to there (each "
      "ends in \"…\")",
      "⚠ 1 finding of check `wide` had a message, why or fix that renders past 8192 bytes, cut there (each ends "
      "in \"…\")",
  };
  // Six findings of three texts at most each, and what the format adds.
  constexpr std::size_t kBound = 6 * 3 * 8192 + 16384;
  for (const std::string format : {"human", "json", "github", "sarif", "codequality", "prompt"}) {
    const e2e::Outcome run = run_from(scratch_, {"check", project_.string(), "--output-format", format});
    EXPECT_EQ(run.status, 1) << format << "\n" << run.err;
    EXPECT_LT(run.out.size(), kBound) << format;
    EXPECT_GT(e2e::occurrences(run.out, "app/main.py"), 500u) << format;
    EXPECT_EQ(e2e::warning_lines(run.err), cut) << format << "\n" << run.err;
  }
  const jsonio::Value findings =
      jsonio::Value::parse(run_from(scratch_, {"check", project_.string(), "--output-format", "json"}).out);
  ASSERT_EQ(findings.size(), 6u);
  for (const auto& finding : findings) EXPECT_TRUE(finding["message"].get<std::string>().ends_with("…"));

  const e2e::Outcome report =
      run_from("/", {"report", project_.string(), "--output.sarif.path", (scratch_ / "out.sarif").string(),
                     "--output.codequality.path", (scratch_ / "cq.json").string(), "--output.json.path",
                     (scratch_ / "now.json").string(), "--output.html.path", (scratch_ / "now.html").string()});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(e2e::warning_lines(report.err), cut) << report.err;
  EXPECT_LT(fs::file_size(scratch_ / "out.sarif"), kBound);
  EXPECT_LT(fs::file_size(scratch_ / "cq.json"), kBound);
}

}  // namespace
