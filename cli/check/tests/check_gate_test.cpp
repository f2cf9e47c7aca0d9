// The gate on resolved input: relative mode, focus, ranking, --top, the
// choice of format and the verdict on the exit status.
#include <limits>

#include <gtest/gtest.h>

#include "cli/check/baseline.hpp"
#include "cli/check/gate.hpp"
#include "cli/check/tests/check_testing.hpp"

namespace {

using check_testing::violation;
using cli::check::GateOptions;
using cli::check::run_gate;
using cli::check::Verdict;

// An infinite weight, which the ranking below must place ahead of every finite one.
constexpr double kGateInf = std::numeric_limits<double>::infinity();

// One Python file node with sloc 10 under "/work/proj", so the gate texts name the target "proj"
// with "(python plugin)", and the human suggestion in the last test ends with that sloc value.
graph::Snapshot sample_snapshot() {
  graph::Snapshot snapshot;
  snapshot.target = "/work/proj";
  snapshot.plugins = {"python"};
  graph::LevelGraph level;
  level.nodes = {check_testing::file_node("{target}/a.py", {{"sloc", std::int64_t{10}}})};
  level.node_attributes["sloc"] = check_testing::metric_spec(api::ValueType::Int);
  snapshot.languages.emplace("python", check_testing::language_with(level));
  return snapshot;
}

// Joins rule and location into one string per violation so a mismatch shows both. The language is
// left out, so b_go and b look alike here.
std::vector<std::string> rules_of(const std::vector<graph::Violation>& vs) {
  std::vector<std::string> out;
  for (const auto& v : vs) out.push_back(v.rule + "@" + v.location);
  return out;
}

TEST(Baseline, NewFixedAndVerdict) {
  const auto a = violation("cycle.mutual", "CYC", "{target}/a.py", 2, "mutual cycle between a ↔ b");
  // Same rule and location as a, with a different weight, message and line; the baseline still
  // pairs the two.
  auto a_grown = violation("cycle.mutual", "CYC", "{target}/a.py", 5, "other text");
  a_grown.line = 9;
  const auto b = violation("threshold.file.sloc", "SIZ", "{target}/b.py", 1.5);
  const auto c = violation("threshold.file.sloc", "SIZ", "{target}/c.py", 1.5);
  // Same rule and place as b, but the sixth argument sets the language to "go", which makes a
  // different key.
  const auto b_go = violation("threshold.file.sloc", "SIZ", "{target}/b.py", 1.5, "m", "go");

  struct Case {
    std::vector<graph::Violation> current, baseline;
    std::vector<std::string> new_rules;
    std::size_t fixed;
    std::size_t held;
    Verdict verdict;
  };
  // held counts distinct baseline keys: 3 for {a, b, c}, 1 for {b, b}. Any new violation makes the
  // verdict degraded even when one is fixed as well, as in the {b_go} row. Otherwise any fixed one
  // makes it improved, else neutral.
  const Case cases[] = {
      {{a, b}, {a, b}, {}, 0, 2, Verdict::neutral},
      // Growing at the same place is not new.
      {{a_grown}, {a}, {}, 0, 1, Verdict::neutral},
      {{a, b}, {a, b, c}, {}, 1, 3, Verdict::improved},
      {{a, b, c}, {a}, {"threshold.file.sloc@{target}/b.py", "threshold.file.sloc@{target}/c.py"}, 0, 1,
       Verdict::degraded},
      // The language is part of the key; duplicates of one key count once.
      {{b_go}, {b, b}, {"threshold.file.sloc@{target}/b.py"}, 1, 1, Verdict::degraded},
      {{}, {}, {}, 0, 0, Verdict::neutral},
  };
  for (const Case& c : cases) {
    const auto comparison = cli::check::compare_with_baseline(c.current, c.baseline);
    EXPECT_EQ(rules_of(comparison.new_violations), c.new_rules);
    EXPECT_EQ(comparison.fixed, c.fixed);
    EXPECT_EQ(comparison.held, c.held);
    EXPECT_EQ(comparison.verdict, c.verdict);
  }
  // These names are what the human output prints after "Baseline verdict:" and what JSON gives as
  // "verdict".
  EXPECT_EQ(cli::check::verdict_name(Verdict::degraded), "degraded");
  EXPECT_EQ(cli::check::verdict_name(Verdict::improved), "improved");
  EXPECT_EQ(cli::check::verdict_name(Verdict::neutral), "neutral");
}

TEST(Ranking, LargestWeightFirstStable) {
  std::vector<graph::Violation> vs = {
      violation("r1", "G", "", 1.0), violation("r2", "G", "", 3.0), violation("r3", "G", "", 1.0),
      violation("r4", "G", "", kGateInf), violation("r5", "G", "", 3.0), violation("r6", "G", "", -1.0),
      violation("r7", "G", "", 0.0),
  };
  // Expected order: infinity first, then descending weight, with ties in input order (r2 before
  // r5, r1 before r3). Zero comes before the negative weight.
  cli::check::rank_violations(vs);
  std::vector<std::string> order;
  for (const auto& v : vs) order.push_back(v.rule);
  EXPECT_EQ(order, (std::vector<std::string>{"r4", "r2", "r5", "r1", "r3", "r7", "r6"}));
}

// The last path component is used, with any trailing slash ignored. "/", "", "." and the final
// name of raw bytes all give "workspace".
TEST(Labels, TargetNameAndPluginText) {
  EXPECT_EQ(cli::check::target_name("/work/proj"), "proj");
  EXPECT_EQ(cli::check::target_name("/work/proj/"), "proj");
  EXPECT_EQ(cli::check::target_name("proj"), "proj");
  EXPECT_EQ(cli::check::target_name("/"), "workspace");
  EXPECT_EQ(cli::check::target_name(""), "workspace");
  EXPECT_EQ(cli::check::target_name("."), "workspace");
  EXPECT_EQ(cli::check::target_name("/work/\xff\xfe"), "workspace");
  const std::vector<std::string> plugins = {"go", "python"};
  // Names are joined with ", " in the order given.
  EXPECT_EQ(cli::check::plugin_text(plugins), "go, python");
}

TEST(Gate, FailureCountsEveryViolationWhateverTheTop) {
  const auto snapshot = sample_snapshot();
  std::vector<graph::Violation> vs;
  // Weights 0 to 11, so f11 is the heaviest and f8 is the fourth heaviest.
  for (int i = 0; i < 12; ++i) vs.push_back(violation("threshold.file.sloc", "SIZ", "{target}/f" + std::to_string(i) + ".py", i));

  GateOptions options;
  options.top = 3;
  // With std::nullopt as the baseline, the gate is not relative: every one of the 12 counts
  // towards failure, while top only cuts what is shown, here to f11, f10 and f9.
  auto outcome = run_gate(snapshot, {}, vs, std::nullopt, options);
  EXPECT_EQ(outcome.count, 12u);
  EXPECT_EQ(outcome.failure, "12 violation(s) found");
  EXPECT_NE(outcome.output.find("  showing the 3 worst by severity"), std::string::npos);
  EXPECT_NE(outcome.output.find("{target}/f11.py"), std::string::npos);  // ranked: the heaviest first
  EXPECT_EQ(outcome.output.find("{target}/f8.py"), std::string::npos);

  options.top = 0;
  options.format = cli::OutputFormat::github;
  // With top 0 in github format nothing is printed, yet the failure still reports all twelve.
  outcome = run_gate(snapshot, {}, vs, std::nullopt, options);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.failure, "12 violation(s) found");

  options.exit_zero = true;
  // exit_zero clears the failure but leaves the findings as they are.
  EXPECT_FALSE(run_gate(snapshot, {}, vs, std::nullopt, options).failure);

  // Nothing found: success without --exit-zero.
  const auto clean = run_gate(snapshot, {}, {}, std::nullopt, GateOptions{});
  EXPECT_FALSE(clean.failure);
  // The success line is built from target_name("/work/proj") and plugin_text of the snapshot's
  // plugins.
  EXPECT_EQ(clean.output, "✓ vorlix check: no violations in proj (python plugin).\n");
}

// A rule whose findings show a text of its documentation cut at the bound
// is named once in the gate's warnings, in the formats that print such
// texts for each finding.
TEST(Gate, DocumentationCutInTheFindingsIsSaidOnce) {
  graph::Snapshot snapshot = sample_snapshot();
  // A 10,000-byte description passes the 8192-byte bound, so the texts the two sloc findings take
  // from it are cut.
  snapshot.languages.at("python").graphs.at("files").node_attributes["sloc"].description = std::string(10'000, 'x');
  const std::vector<graph::Violation> vs = {violation("threshold.file.sloc", "SIZ", "{target}/a.py", 2),
                                            violation("threshold.file.sloc", "SIZ", "{target}/b.py", 2),
                                            violation("cycle.mutual", "CYC", "{target}/a.py", 2)};
  const std::string warning =
      "⚠ rule `threshold.file.sloc` shows a title, why or fix past 8192 bytes from the documentation of what it "
      "measures, cut there in each finding (it ends in \"…\")";
  using cli::OutputFormat;
  // The warning appears once per rule, not once per finding, and only in human and prompt, the
  // formats that print such texts for each finding. The size bound allows at most three cut texts
  // plus slack.
  for (const auto format : {OutputFormat::human, OutputFormat::prompt, OutputFormat::json, OutputFormat::sarif}) {
    GateOptions options;
    options.format = format;
    const auto outcome = run_gate(snapshot, {}, vs, std::nullopt, options);
    const bool per_finding = format == OutputFormat::human || format == OutputFormat::prompt;
    EXPECT_EQ(outcome.warnings, per_finding ? std::vector<std::string>{warning} : std::vector<std::string>{});
    EXPECT_LT(outcome.output.size(), 3 * 8192u + 4096u);
  }
}

TEST(Gate, RelativeModeAgainstABaseline) {
  const auto snapshot = sample_snapshot();
  const auto a = violation("cycle.mutual", "CYC", "{target}/a.py", 2);
  const auto b = violation("threshold.file.sloc", "SIZ", "{target}/b.py", 1.5);
  const auto c = violation("threshold.file.sloc", "SIZ", "{target}/c.py", 1.5);

  GateOptions options;
  // A baseline equal to the current run yields no failure and a neutral verdict. The text says the
  // baseline holds 2, not that nothing was found.
  auto same = run_gate(snapshot, {}, {a, b}, std::vector<graph::Violation>{a, b}, options);
  EXPECT_FALSE(same.failure);
  // The baseline's violations are still there: none is new, not none at all.
  EXPECT_EQ(same.output,
            "✓ vorlix check: no new violations in proj (python plugin); the baseline holds 2 violation(s).\n"
            "\nBaseline verdict: neutral\n");

  auto improved = run_gate(snapshot, {}, {a, b}, std::vector<graph::Violation>{a, b, c}, options);
  EXPECT_FALSE(improved.failure);
  EXPECT_TRUE(improved.output.ends_with("\nBaseline verdict: improved\n"));

  options.format = cli::OutputFormat::json;
  // Against {b}, a and c are new, which gives 2. JSON lists only the new ones, ranked, so a
  // (weight 2) comes before c (1.5).
  auto worse = run_gate(snapshot, {}, {a, b, c}, std::vector<graph::Violation>{b}, options);
  EXPECT_EQ(worse.failure, "2 new violation(s) vs baseline");
  const auto document = jsonio::Value::parse(worse.output);
  EXPECT_EQ(document["verdict"], "degraded");
  ASSERT_EQ(document["violations"].size(), 2u);
  EXPECT_EQ(document["violations"][0]["rule"], "cycle.mutual");
}

TEST(Gate, FocusFiltersBeforeCountingAndShowsInTheHeader) {
  const auto snapshot = sample_snapshot();
  const std::vector<graph::Violation> vs = {
      violation("cycle.mutual", "CYC", "{target}/src/a.py", 2),
      violation("threshold.file.sloc", "SIZ", "{target}/src/b.py", 1.5),
      violation("threshold.file.sloc", "SIZ", "{target}/lib/c.py", 1.5),
      violation("check.bad", "LNT", "", kGateInf),
  };
  GateOptions options;
  options.focus_path = {"./src/"};
  // From cwd "/", "./src/" becomes the pattern "src" read inside the target. check.bad has no
  // location, so path focus drops it whatever its weight.
  options.path_filter = cli::check::make_focus_filter(options.focus_path, snapshot.target, "/");
  // The rule focus on group SIZ then leaves only src/b.py, so the count is 1. Both focus parts
  // appear in the header through focus_text.
  options.focus = {"SIZ"};
  const auto outcome = run_gate(snapshot, {}, vs, std::nullopt, options);
  EXPECT_EQ(outcome.count, 1u);
  EXPECT_EQ(outcome.failure, "1 violation(s) found");
  EXPECT_TRUE(outcome.output.starts_with(
      "vorlix check — 1 violation(s) in proj (python plugin) (focused on path ./src/; rule SIZ)\n"))
      << outcome.output;
}

TEST(Gate, MachineFormatsEndWithANewlineAndSuggestionOnlyInHuman) {
  const auto snapshot = sample_snapshot();
  const std::vector<graph::Violation> vs = {violation("threshold.file.sloc", "SIZ", "{target}/a.py", 1.5)};
  GateOptions options;
  options.suggest_config = true;
  // Even with suggest_config, the machine formats print no config suggestion. Each one is a single
  // JSON value ending in "}\n" or "]\n".
  for (const auto format : {cli::OutputFormat::sarif, cli::OutputFormat::codequality, cli::OutputFormat::json}) {
    options.format = format;
    const auto outcome = run_gate(snapshot, {}, vs, std::nullopt, options);
    EXPECT_TRUE(outcome.output.ends_with("}\n") || outcome.output.ends_with("]\n")) << outcome.output;
    EXPECT_EQ(outcome.output.find("Current config"), std::string::npos);
    EXPECT_TRUE(jsonio::Value::accept(outcome.output)) << outcome.output;
  }
  options.format = cli::OutputFormat::prompt;
  EXPECT_EQ(run_gate(snapshot, {}, vs, std::nullopt, options).output.find("Current config"), std::string::npos);

  options.format = cli::OutputFormat::human;
  // An empty baseline, unlike std::nullopt, turns on relative mode with nothing held, so the one
  // violation is new and the verdict is degraded. The suggestion is printed after that verdict.
  const auto human = run_gate(snapshot, {}, vs, std::vector<graph::Violation>{}, options);
  const std::size_t verdict = human.output.find("\nBaseline verdict: degraded\n");
  const std::size_t suggestion = human.output.find("\nCurrent config — copy the blocks below into vorlix.toml:\n");
  ASSERT_NE(verdict, std::string::npos);
  ASSERT_NE(suggestion, std::string::npos);
  EXPECT_LT(verdict, suggestion);
  EXPECT_TRUE(human.output.ends_with("[plugins.base.rules.thresholds.file]\nsloc        = 10\n")) << human.output;
}

}  // namespace
