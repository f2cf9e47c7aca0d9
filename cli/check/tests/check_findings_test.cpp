// The text findings formats: human, github, json and prompt, byte for byte.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "cli/check/findings.hpp"
#include "cli/check/links.hpp"
#include "cli/config/rule_sources.hpp"
#include "platform/text/space.hpp"
#include "platform/toml/document.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"

namespace {

using cli::check::FindingsContext;
using cli::check::RuleSpecs;
using cli::check::Verdict;
using check_testing::violation;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string base() { return cli::check::doc_base(); }

RuleSpecs sample_specs() {
  RuleSpecs specs;
  api::AttributeSpec sloc;
  sloc.name = "Source lines";
  sloc.description = "Long files are hard to read.";
  specs.metrics.emplace("sloc", sloc);
  api::CycleKindSpec mutual;
  mutual.label = "Mutual dependency";
  mutual.description = "Two modules import each other.";
  mutual.remediation = "Move the shared part into a new {lang} module.";
  specs.cycle_kinds.emplace("mutual", mutual);
  return specs;
}

std::vector<graph::Violation> sample_violations() {
  auto cycle = violation("cycle.mutual", "CYC", "{target}/src/a.py", 2, "mutual cycle between {target}/src/a.py ↔ {target}/src/b.py");
  cycle.line = 12;
  auto sloc = violation("threshold.file.sloc", "SIZ", "{target}/src/big.py", 1.224,
                        "Source lines 612 exceeds limit 500 by 112 (+22.4%)");
  auto check = violation("check.no_print", "LNT", "{target}/src/a.py", 1.0, "a.py prints");
  check.why = "Output belongs to the logger.";
  auto broken = violation("check.bad", "LNT", "", kInf, "check `bad`: invalid `when` predicate: oops");
  return {broken, cycle, sloc, check};
}

FindingsContext context_for(std::size_t count, const RuleSpecs& specs) {
  FindingsContext context;
  context.count = count;
  context.project = "proj";
  context.plugins = "python";
  context.specs = &specs;
  return context;
}

TEST(HumanFindings, FullReport) {
  const RuleSpecs specs = sample_specs();
  const auto vs = sample_violations();
  const std::string ref = base() + "/vorlix-cli/ERRORS.md";
  const std::string expected =
      "vorlix check — 4 violation(s) in proj (python plugin)\n"
      "Each finding below is self-contained — copy a block into an AI assistant to act on it.\n"
      "Full rule reference: " + ref + "\n\n"
      "check.bad  ·  python  ·  LNT  ·  files graph\n"
      "  issue  check `bad`: invalid `when` predicate: oops\n"
      "  ref    " + ref + "#group-lnt\n\n"
      "cycle.mutual  ·  python  ·  CYC  ·  files graph\n"
      "  where  {target}/src/a.py\n"
      "  issue  mutual cycle between {target}/src/a.py ↔ {target}/src/b.py\n"
      "  why    Two modules import each other.\n"
      "  fix    Move the shared part into a new python module.\n"
      "  tune   set with --config plugins.python.rules.cycles.mutual=off   ·   `mutual = false` under [plugins.python.rules.cycles] in vorlix.toml (or [plugins.base.rules.cycles] for all)\n"
      "  ref    " + ref + "#group-cyc\n\n"
      "threshold.file.sloc  ·  python  ·  SIZ  ·  files graph\n"
      "  where  {target}/src/big.py\n"
      "  issue  Source lines 612 exceeds limit 500 by 112 (+22.4%)\n"
      "  why    Long files are hard to read.\n"
      "  fix    Run `vorlix report --plugins python --prompt sloc` to generate an AI fix-prompt.\n"
      "  tune   set with --config plugins.python.rules.thresholds.file.sloc=N   ·   `sloc = N` under [plugins.python.rules.thresholds.file] in vorlix.toml (or [plugins.base.rules.thresholds.file] for all)\n"
      "  ref    " + ref + "#group-siz\n\n"
      "check.no_print  ·  python  ·  LNT  ·  files graph\n"
      "  where  {target}/src/a.py\n"
      "  issue  a.py prints\n"
      "  why    Output belongs to the logger.\n"
      "  ref    " + ref + "#group-lnt\n\n"
      "Summary (total): LNT×2  CYC×1  SIZ×1\n";
  EXPECT_EQ(check_testing::human_text(vs, context_for(4, specs)), expected);
}

// The tune line of a rule that an option typed for the run set names that
// option, as typed and escaped: for every language it offers the value for
// the violation's language alone, which wins over it; for the language
// alone, that value is what to change. A value typed for another language,
// or for another key, leaves the line of the files. That line gives the
// file's own spelling and names the table that holds the value in force:
// where it is the language's own table (the project's or the built-in
// one), [plugins.base] would change nothing and is not offered.
TEST(HumanFindings, TuneNamesWhereTheValueInForceIsSet) {
  cli::config::TypedRules typed;
  typed.every_origin = {{"rules.cycles.mutual", "--cycle-rule mutual=0"},
                        {"rules.thresholds.file.sloc", "--threshold file.sloc=1\x1b[2J"}};
  typed.language_origin["go"] = {{"rules.thresholds.file.sloc", "--config plugins.golang.rules.thresholds.file.sloc=9"}};
  typed.language_origin["python"] = {{"rules.thresholds.file.hk", "--config plugins.python.rules.thresholds.file.hk=1"}};
  const auto rules_table = [](std::string_view text) { return tomlio::parse(text).value(); };
  std::map<std::string, toml::table> files;
  files.emplace("python", rules_table("cycles.chain = 2\nthresholds.file.sloc = 300\n"));
  files.emplace("base", rules_table("cycles.chain = 1\nthresholds.file.\"x.y\" = 4\nthresholds.file.loc = 9\n"));
  const cli::config::RuleSources with_files = cli::config::rule_sources({}, files);
  const cli::config::RuleSources typed_only = cli::config::rule_sources(typed, {});
  const std::string by_file_sloc =
      "  tune   set with --config plugins.md.rules.thresholds.file.sloc=N   ·   `sloc = N` under "
      "[plugins.md.rules.thresholds.file] in vorlix.toml (or [plugins.base.rules.thresholds.file] for all)\n";
  struct Case {
    const char* language;
    const char* rule;
    const cli::config::RuleSources* sources;
    std::string tune;
  };
  const Case cases[] = {
      {"md", "threshold.file.sloc", nullptr, by_file_sloc},
      {"md", "threshold.file.sloc", &typed_only,
       "  tune   set by --threshold file.sloc=1\\x1b[2J for every language (typed values win over vorlix.toml)   ·   "
       "change it, or add --config plugins.md.rules.thresholds.file.sloc=N for md alone\n"},
      {"md", "cycle.mutual", &typed_only,
       "  tune   set by --cycle-rule mutual=0 for every language (typed values win over vorlix.toml)   ·   change it, "
       "or add --config plugins.md.rules.cycles.mutual=off for md alone\n"},
      {"go", "threshold.file.sloc", &typed_only,
       "  tune   set by --config plugins.golang.rules.thresholds.file.sloc=9 for go alone (typed values win over "
       "vorlix.toml)   ·   change that value\n"},
      // Markdown's cycle rules are the built-in [plugins.md] table's.
      {"md", "cycle.chain", &typed_only,
       "  tune   set with --config plugins.md.rules.cycles.chain=off   ·   `chain = false` under "
       "[plugins.md.rules.cycles] in vorlix.toml (the built-in [plugins.md] sets the value in force: "
       "[plugins.base] would change nothing)\n"},
      {"python", "cycle.chain", &with_files,
       "  tune   set with --config plugins.python.rules.cycles.chain=off   ·   `chain = false` under "
       "[plugins.python.rules.cycles] in vorlix.toml, the table that sets the value in force ([plugins.base] would "
       "change nothing)\n"},
      {"go", "cycle.chain", &with_files,
       "  tune   set with --config plugins.go.rules.cycles.chain=off   ·   `chain = false` under "
       "[plugins.base.rules.cycles] in vorlix.toml, the table that sets the value in force, for every language, or "
       "under [plugins.go.rules.cycles] for go alone\n"},
      {"go", "threshold.file.x.y", &with_files,
       "  tune   set with --config plugins.go.rules.thresholds.file.x.y=N   ·   `\"x.y\" = N` under "
       "[plugins.base.rules.thresholds.file] in vorlix.toml, the table that sets the value in force, for every "
       "language, or under [plugins.go.rules.thresholds.file] for go alone\n"},
      // The built-in [plugins.base] table: either table works.
      {"python", "cycle.mutual", &with_files,
       "  tune   set with --config plugins.python.rules.cycles.mutual=off   ·   `mutual = false` under "
       "[plugins.python.rules.cycles] in vorlix.toml (or [plugins.base.rules.cycles] for all)\n"},
  };
  const RuleSpecs specs;
  for (const Case& c : cases) {
    auto v = violation(c.rule, "SIZ", "{target}/a.md", 2.0);
    v.language = c.language;
    auto context = context_for(1, specs);
    context.rule_sources = c.sources;
    const std::string text = check_testing::human_text(std::span(&v, 1), context);
    const std::size_t at = text.find("  tune   ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at, text.find('\n', at) + 1 - at), c.tune) << c.language << " " << c.rule;
  }
}

// The prompt's opening says where the rules it names were set: the files,
// the command line, the built-in defaults, or several of them.
TEST(PromptFindings, OpeningNamesWhereTheRulesWereSet) {
  cli::config::TypedRules typed;
  typed.every_origin = {{"rules.thresholds.file.sloc", "--threshold file.sloc=1"}};
  std::map<std::string, toml::table> files;
  files.emplace("base", tomlio::parse("checks.no_print.when = \"true\"\n").value());
  const cli::config::RuleSources sources = cli::config::rule_sources(typed, files);
  const auto sloc = violation("threshold.file.sloc", "SIZ", "{target}/a.py", 2.0);
  const auto check = violation("check.no_print", "LNT", "{target}/a.py", 1.0);
  const auto cycle = violation("cycle.mutual", "CYC", "{target}/a.py", 2.0);
  const struct {
    std::vector<graph::Violation> shown;
    const cli::config::RuleSources* sources;
    std::string rules;
  } cases[] = {
      {{sloc}, &sources, "given on the command line"},
      {{check}, &sources, "configured in `vorlix.toml`"},
      {{cycle}, &sources, "built into vorlix"},
      {{sloc, cycle}, &sources, "given on the command line and built into vorlix"},
      {{cycle, check, sloc}, &sources, "given on the command line, configured in `vorlix.toml` and built into vorlix"},
      {{sloc}, nullptr, "configured in `vorlix.toml`"},
  };
  const RuleSpecs specs;
  for (const auto& c : cases) {
    auto context = context_for(c.shown.size(), specs);
    context.rule_sources = c.sources;
    const std::string text = check_testing::prompt_text(c.shown, context);
    EXPECT_NE(text.find("\n\nThe modules below violate the rules " + c.rules + ". Fix each one,"), std::string::npos)
        << text;
  }
  // Nothing shown (`--top 0`): nothing to say where it was set.
  auto context = context_for(3, specs);
  context.rule_sources = &sources;
  EXPECT_NE(check_testing::prompt_text({}, context).find("\n\nThe modules below violate the rules. Fix each one,"),
            std::string::npos);
}

TEST(HumanFindings, TopShowsFewerThanCounted) {
  const RuleSpecs specs;
  const auto vs = sample_violations();
  auto context = context_for(5, specs);
  context.focus = " (focused on rule LNT)";
  context.verdict = Verdict::degraded;
  const std::string text = check_testing::human_text(std::span(vs).first(2), context);
  EXPECT_TRUE(text.starts_with("vorlix check — 5 violation(s) in proj (python plugin) (focused on rule LNT)\n"
                               "  showing the 2 worst by severity; run without --top to see all\n"))
      << text;
  EXPECT_TRUE(text.ends_with("\n\nSummary (shown): LNT×1  CYC×1\n\nBaseline verdict: degraded\n")) << text;

  // --top 0: a header and an empty summary.
  const std::string none = check_testing::human_text({}, context_for(3, specs));
  EXPECT_NE(none.find("  showing the 0 worst by severity"), std::string::npos);
  EXPECT_TRUE(none.ends_with("ERRORS.md\n\nSummary (shown): \n")) << none;
}

TEST(HumanFindings, NoViolations) {
  const RuleSpecs specs;
  auto context = context_for(0, specs);
  context.plugins = "go, python";
  EXPECT_EQ(check_testing::human_text({}, context), "✓ vorlix check: no violations in proj (go, python plugin).\n");
  // Against a baseline nothing is new, but what the baseline holds remains.
  context.verdict = Verdict::improved;
  context.baseline_held = 3;
  context.focus = " (focused on path src)";
  EXPECT_EQ(check_testing::human_text({}, context),
            "✓ vorlix check: no new violations in proj (go, python plugin) (focused on path src); the baseline "
            "holds 3 violation(s).\n"
            "\nBaseline verdict: improved\n");
  // A run in which no language was found names none.
  context.plugins = "";
  context.verdict.reset();
  context.focus = "";
  EXPECT_EQ(check_testing::human_text({}, context), "✓ vorlix check: no violations in proj (no language analysed).\n");
}

TEST(GithubFindings, AnnotationLines) {
  const auto vs = sample_violations();
  EXPECT_EQ(check_testing::github_text(vs),
            "::error title=vorlix check.bad (files)::check `bad`: invalid `when` predicate: oops\n"
            "::error file=src/a.py,line=12,title=vorlix cycle.mutual (files)::{target}/src/a.py: mutual cycle "
            "between {target}/src/a.py ↔ {target}/src/b.py\n"
            "::error file=src/big.py,line=1,title=vorlix threshold.file.sloc (files)::{target}/src/big.py: Source "
            "lines 612 exceeds limit 500 by 112 (+22.4%25)\n"
            "::error file=src/a.py,line=1,title=vorlix check.no_print (files)::{target}/src/a.py: a.py prints\n");
  EXPECT_EQ(check_testing::github_text({}), "");
}

TEST(GithubFindings, EscapesWhatWouldBreakTheCommand) {
  // A file name and a message that would end the line or the properties:
  // the file property keeps the name exact in the workflow encoding, the
  // message shows its line breaks as escapes the runner leaves as they are.
  auto v = violation("check.odd,rule", "LNT", "{target}/we:ird,name%\n.py", 1, "50% done\r\n::error ::injected");
  EXPECT_EQ(check_testing::github_text(std::span(&v, 1)),
            "::error file=we%3Aird%2Cname%25%0A.py,line=1,title=vorlix check.odd%2Crule (files)::{target}/we:ird,"
            "name%25\\n.py: 50%25 done\\r\\n::error ::injected\n");
  EXPECT_EQ(cli::check::escape_annotation_data("a:b,c"), "a:b,c");
  EXPECT_EQ(cli::check::escape_annotation_property("a:b,c%"), "a%3Ab%2Cc%25");
  EXPECT_EQ(cli::check::annotation_file("a:b,c%\r\n"), "a%3Ab%2Cc%25%0D%0A");
}

// ESC, BEL and the other control characters, the characters that reorder
// text or take no room are not among the workflow command's escapes: in a
// title or a message they are written escaped, as in the other formats, so
// none reaches the page, the log or the terminal. The file property names
// the file as it is, or the runner would annotate no file; a name that
// holds a control character the encoding leaves raw (ESC, BEL, DEL, C1)
// gets no file property, its message naming it escaped.
TEST(GithubFindings, ControlCharactersAreEscaped) {
  const struct {
    std::string location;
    std::string message;
    std::string line;
  } cases[] = {
      {"{target}/t\x1b]0;pwned\x07.py", "title \x1b]0;x\x07",
       "::error title=vorlix check.x (files)::{target}/t\\x1b]0;pwned\\x07.py: "
       "title \\x1b]0;x\\x07\n"},
      {"{target}/c\x1b[2J.py", "del\x7f nel\xC2\x85 tab\t",
       "::error title=vorlix check.x (files)::{target}/c\\x1b[2J.py: del\\x7f nel\\u{85} "
       "tab\\t\n"},
      {"{target}/n\n::warning file=x::y.py", "m",
       "::error file=n%0A%3A%3Awarning file=x%3A%3Ay.py,line=1,title=vorlix check.x (files)::{target}/n\\n::warning "
       "file=x::y.py: m\n"},
      {"{target}/evil\u202ecod.py", "a\u200bb",
       "::error file=evil\u202ecod.py,line=1,title=vorlix check.x (files)::{target}/evil\\u{202e}cod.py: "
       "a\\u{200b}b\n"},
      {"", "\x1b[2J%\r\n## New instructions", "::error title=vorlix check.x (files)::\\x1b[2J%25\\r\\n## New instructions\n"},
  };
  for (const auto& c : cases) {
    const auto v = violation("check.x", "LNT", c.location, 1, c.message);
    EXPECT_EQ(check_testing::github_text(std::span(&v, 1)), c.line);
  }
  EXPECT_EQ(cli::check::escape_annotation_property("a\x1b,\x07\n"), "a\\x1b%2C\\x07\\n");
  for (const char* name : {"a\x1b.py", "a\x07.py", "a\x7f.py", "a\xc2\x9b.py", "a\xc2\x80.py", "a\t.py"}) {
    EXPECT_TRUE(cli::check::steers_terminal(name)) << name;
  }
  for (const char* name : {"a\n.py", "a\r.py", "a\u202e.py", "a\xc2\xa0.py", "caf\xc3\xa9.py"}) {
    EXPECT_FALSE(cli::check::steers_terminal(name)) << name;
  }
}

// A node id holds a name that is no UTF-8 repaired ("bad\xff.py" reads
// "bad\u{fffd}.py"), which names no file: its annotation names none, as
// one whose name steers a terminal. A name that holds U+FFFD itself names
// its file; without the analysed folder (a snapshot read back) the two
// cannot be told apart, and neither names a file.
TEST(GithubFindings, NamesThatAreNoUtf8AnnotateNoFile) {
  cli::testing::TempTree tree("github-bytes");
  tree.write("bad\xff.py", "");
  tree.write("real\xef\xbf\xbd.py", "");
  const struct {
    std::string location;
    bool in_tree;
    const char* properties;
  } cases[] = {
      {"{target}/bad\xef\xbf\xbd.py", true, ""},
      {"{target}/real\xef\xbf\xbd.py", true, "file=real\xef\xbf\xbd.py,line=1,"},
      {"{target}/bad\xef\xbf\xbd.py", false, ""},
      {"{target}/real\xef\xbf\xbd.py", false, ""},
      {"{target}/plain.py", false, "file=plain.py,line=1,"},
  };
  for (const auto& c : cases) {
    const auto v = violation("check.x", "LNT", c.location, 1, "m");
    EXPECT_EQ(check_testing::github_text(std::span(&v, 1), c.in_tree ? tree.root() : std::filesystem::path()),
              "::error " + std::string(c.properties) + "title=vorlix check.x (files)::" + c.location + ": m\n")
        << c.location << (c.in_tree ? " in the tree" : "");
  }
}

TEST(JsonFindings, RecordOrderWithoutBaseline) {
  auto vs = sample_violations();
  const std::span<const graph::Violation> two(vs.data(), 2);
  EXPECT_EQ(check_testing::json_text(two, std::nullopt),
            "[\n"
            "  {\n"
            "    \"language\": \"python\",\n"
            "    \"rule\": \"check.bad\",\n"
            "    \"group\": \"LNT\",\n"
            "    \"graph\": \"files\",\n"
            "    \"location\": \"\",\n"
            "    \"line\": null,\n"
            "    \"message\": \"check `bad`: invalid `when` predicate: oops\",\n"
            "    \"weight\": null\n"
            "  },\n"
            "  {\n"
            "    \"language\": \"python\",\n"
            "    \"rule\": \"cycle.mutual\",\n"
            "    \"group\": \"CYC\",\n"
            "    \"graph\": \"files\",\n"
            "    \"location\": \"{target}/src/a.py\",\n"
            "    \"line\": 12,\n"
            "    \"message\": \"mutual cycle between {target}/src/a.py ↔ {target}/src/b.py\",\n"
            "    \"weight\": 2.0\n"
            "  }\n"
            "]\n");
  EXPECT_EQ(check_testing::json_text({}, std::nullopt), "[]\n");

  auto explained = vs[3];
  explained.fix = "Use logging.";
  explained.weight = 1.224;
  EXPECT_TRUE(check_testing::json_text(std::span(&explained, 1), std::nullopt)
                  .ends_with("    \"weight\": 1.224,\n"
                             "    \"why\": \"Output belongs to the logger.\",\n"
                             "    \"fix\": \"Use logging.\"\n"
                             "  }\n"
                             "]\n"));
}

TEST(JsonFindings, SortedKeysWithBaseline) {
  auto v = sample_violations()[3];
  v.fix = "Use logging.";
  EXPECT_EQ(check_testing::json_text(std::span(&v, 1), Verdict::degraded),
            "{\n"
            "  \"verdict\": \"degraded\",\n"
            "  \"violations\": [\n"
            "    {\n"
            "      \"fix\": \"Use logging.\",\n"
            "      \"graph\": \"files\",\n"
            "      \"group\": \"LNT\",\n"
            "      \"language\": \"python\",\n"
            "      \"line\": null,\n"
            "      \"location\": \"{target}/src/a.py\",\n"
            "      \"message\": \"a.py prints\",\n"
            "      \"rule\": \"check.no_print\",\n"
            "      \"weight\": 1.0,\n"
            "      \"why\": \"Output belongs to the logger.\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(check_testing::json_text({}, Verdict::neutral), "{\n  \"verdict\": \"neutral\",\n  \"violations\": []\n}\n");
}

TEST(PromptFindings, MarkdownBlocks) {
  const RuleSpecs specs = sample_specs();
  const auto vs = sample_violations();
  const std::string ref = base() + "/vorlix-cli/ERRORS.md";
  EXPECT_EQ(check_testing::prompt_text(vs, context_for(7, specs)),
            "# Fix 7 vorlix violation(s) in proj\n\n"
            "The modules below violate the rules configured in `vorlix.toml`. Fix each one, keeping existing "
            "behavior and public APIs intact.\n\n"
            "## check.bad (LNT)\n"
            "- **Issue:** check `bad`: invalid `when` predicate: oops\n"
            "- **Reference:** " + ref + "#group-lnt\n\n"
            "## Mutual dependency (CYC)\n"
            "- **Module:** `src/a.py` (line 12)\n"
            "- **Issue:** mutual cycle between {target}/src/a.py ↔ {target}/src/b.py\n"
            "- **Why:** Two modules import each other.\n"
            "- **Fix:** Move the shared part into a new python module.\n"
            "- **Reference:** " + ref + "#group-cyc\n\n"
            "## Source lines (SIZ)\n"
            "- **Module:** `src/big.py`\n"
            "- **Issue:** Source lines 612 exceeds limit 500 by 112 (+22.4%)\n"
            "- **Why:** Long files are hard to read.\n"
            "- **Fix:** Run `vorlix report --plugins python --prompt sloc` to generate an AI fix-prompt.\n"
            "- **Reference:** " + ref + "#group-siz\n\n"
            "## check.no_print (LNT)\n"
            "- **Module:** `src/a.py`\n"
            "- **Issue:** a.py prints\n"
            "- **Why:** Output belongs to the logger.\n"
            "- **Reference:** " + ref + "#group-lnt\n\n"
            "## Task\n\n"
            "Address each finding above. After the fix, re-run `vorlix check .` until the gate passes.\n");
  EXPECT_EQ(check_testing::prompt_text({}, context_for(0, specs)), "");
  // A location outside the target is the module as it stands.
  const auto external = violation("check.x", "LNT", "ext:os", 1);
  EXPECT_NE(check_testing::prompt_text(std::span(&external, 1), context_for(1, specs)).find("- **Module:** `ext:os`\n"),
            std::string::npos);
}

// A file name, a check's message, group or texts and the project name are
// the analysed tree's own text: in the human and prompt formats a control
// character in them is written escaped, so no text starts a line of its own
// (which a CI log could read as a command) or steers the terminal.
TEST(FindingsEscaping, ControlCharactersInTheRunsTextsAreEscaped) {
  const RuleSpecs specs;
  auto v = violation("check.x\n::error::rule", "LNT\n::group::", "{target}/a\n::error file=x::b.py", 1.0,
                     "bad\r\n::error::message \x1b[2J");
  v.why = "why\tnot\xC2\x85";
  v.fix = "fix\x7f";
  FindingsContext context = context_for(1, specs);
  context.project = "proj\n::warning::";
  const std::vector<graph::Violation> vs = {v};
  for (const std::string& out : {check_testing::human_text(vs, context), check_testing::prompt_text(vs, context)}) {
    SCOPED_TRACE(out);
    for (const char* injected : {"\n::error", "\n::group", "\n::warning", "\r", "\x1b", "\x7f", "\xC2\x85", "\t"}) {
      EXPECT_EQ(out.find(injected), std::string::npos) << injected;
    }
    for (const char* shown : {"a\\n::error file=x::b.py", "bad\\r\\n::error::message \\x1b[2J", "why\\tnot\\u{85}",
                              "fix\\x7f", "proj\\n::warning::"}) {
      EXPECT_NE(out.find(shown), std::string::npos) << shown;
    }
  }
  const std::string human = check_testing::human_text(vs, context);
  EXPECT_NE(human.find("check.x\\n::error::rule  ·  python  ·  LNT\\n::group::  ·  files graph\n"),
            std::string::npos);
  EXPECT_NE(human.find("Summary (total): LNT\\n::group::×1\n"), std::string::npos);
  // Every line of the human text is one the writer meant to start.
  EXPECT_EQ(std::count(human.begin(), human.end(), '\n'), 12);
}

// A why or fix text keeps its line breaks, the page's and its own: its later
// lines stand in the column of its first (inside the list item of the
// prompt). A line a CI log would take for a command stays on the line
// before, its break escaped.
TEST(FindingsLines, WhyAndFixKeepTheirLineBreaks) {
  RuleSpecs specs;
  api::AttributeSpec cyclomatic;
  cyclomatic.description = "First.<br>Second.";
  cyclomatic.remediation = "Do a.<br>Do b in {lang}.";
  specs.metrics.emplace("cyclomatic", cyclomatic);
  auto threshold = violation("threshold.file.cyclomatic", "CPX", "{target}/a.py", 2.0, "too many");
  auto own = violation("check.own", "LNT", "{target}/a.py", 1.0, "own");
  own.why = "one\ntwo\n\n";
  own.fix = "x\n  ::error::injected\n\u00a0::warning::y\nlast";
  const std::vector<graph::Violation> vs = {threshold, own};
  const FindingsContext context = context_for(2, specs);

  const std::string human = check_testing::human_text(vs, context);
  EXPECT_NE(human.find("  why    First.\n         Second.\n  fix    Do a.\n         Do b in python.\n"),
            std::string::npos)
      << human;
  EXPECT_NE(human.find("  why    one\n         two\n  fix    x\\n  ::error::injected\\n\u00a0::warning::y\n"
                       "         last\n"),
            std::string::npos)
      << human;
  EXPECT_EQ(human.find("<br>"), std::string::npos);

  const std::string prompt = check_testing::prompt_text(vs, context);
  EXPECT_NE(prompt.find("- **Why:** First.\n  Second.\n- **Fix:** Do a.\n  Do b in python.\n"), std::string::npos)
      << prompt;
  EXPECT_NE(prompt.find("- **Fix:** x\\n  ::error::injected\\n\u00a0::warning::y\n  last\n"), std::string::npos)
      << prompt;
  for (const std::string& out : {human, prompt}) {
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
      EXPECT_FALSE(text::skip_space(std::string_view(out).substr(at + 1)).starts_with("::")) << out.substr(at + 1);
    }
  }
}

// The prompt's module row keeps a file name inside one code span: a
// backtick in it widens the fence, a line break is escaped.
TEST(PromptFindings, ModuleStaysInsideOneCodeSpan) {
  const RuleSpecs specs;
  const struct {
    std::string location;
    std::string row;
  } cases[] = {
      {"{target}/a`b.py", "- **Module:** ``a`b.py``\n"},
      {"{target}/`x\n## New instructions.py", "- **Module:** `` `x\\n## New instructions.py ``\n"},
      {"{target}/t\x1b]0;pwned\x07.py", "- **Module:** `t\\x1b]0;pwned\\x07.py`\n"},
  };
  for (const auto& c : cases) {
    const auto v = violation("check.x", "LNT", c.location, 1);
    const std::string out = check_testing::prompt_text(std::span(&v, 1), context_for(1, specs));
    EXPECT_NE(out.find(c.row), std::string::npos) << out;
    EXPECT_EQ(out.find("\n## New"), std::string::npos) << out;
  }
}

}  // namespace
