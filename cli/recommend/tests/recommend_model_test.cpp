/*
 * Checks the model and text helpers behind the recommendations: which snapshot language is scored,
 * how a --focus id resolves, how a metric is dressed as a principle, how modules and cycles are
 * ranked, how severities parse, and how paths, labels, values and columns are written. Most cases
 * start from sample_level and sample_principles from the shared testing helpers. They then change
 * one node attribute, or append a cycle or principle, to reach one branch. Table-driven cases
 * stream their inputs with each expectation, so a failure names its row.
 */
#include "cli/recommend/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/recommend/tests/recommend_testing.hpp"
#include "cli/recommend/text.hpp"

namespace cli::recommend {
namespace {

using testing::metric;
using testing::module;
using testing::principle;
using testing::sample_level;
using testing::sample_principles;

// Turns node pointers into display paths, so a ranking or a cycle's members compare as one
// readable list, order included.
std::vector<std::string> paths(const std::vector<const api::Node*>& nodes) {
  std::vector<std::string> out;
  for (const api::Node* n : nodes) out.emplace_back(display_path(n->id));
  return out;
}

// Builds a snapshot where go is python without the hk metric and without the last principle, DIP.
// An id can then be carried by one language, by both, or by neither, and go is the first language
// by name.
graph::Snapshot two_languages() {
  graph::Snapshot snapshot;
  graph::LanguageSnapshot python;
  python.graphs["files"] = sample_level();
  python.principles = sample_principles();
  graph::LanguageSnapshot go = python;
  go.graphs["files"].node_attributes.erase("hk");
  go.principles.pop_back();
  snapshot.languages = {{"python", python}, {"go", go}};
  return snapshot;
}

TEST(PickSnapshotLanguage, ChoosesByOptionIdOrOrder) {
  const graph::Snapshot snapshot = two_languages();
  const struct {
    std::optional<std::string> language, id;
    const char* chosen;  // or the error
  } cases[] = {
      {"python", std::nullopt, "python"},
      {"Klingon", std::nullopt, "language Klingon not found in snapshot; available: go, python"},
      {"K\x1b[2J\n::warning::", std::nullopt,
       "language K\\x1b[2J\\n::warning:: not found in snapshot; available: go, python"},  // escaped
      {std::nullopt, "hk", "python"},   // only python carries the metric
      {std::nullopt, "DIP", "python"},  // only python carries the principle
      {std::nullopt, "SRP", "SRP found in languages: go, python; specify --language <name> to disambiguate"},
      {std::nullopt, "srp", "go"},  // case-sensitive: carried by none, so the smallest id
      {std::nullopt, std::nullopt, "go"},
  };
  // Each row yields either the chosen language id or the error message, so one string column
  // covers both outcomes.
  for (const auto& c : cases) {
    auto chosen = pick_snapshot_language(snapshot, c.language, c.id);
    const std::string got = chosen.ok() ? chosen->id : chosen.error().message();
    EXPECT_EQ(got, c.chosen) << c.language.value_or("-") << " " << c.id.value_or("-");
  }
  // A lone language is chosen even when it carries neither the metric nor the principle named:
  // with only go, DIP still picks go.
  graph::Snapshot one;
  one.languages["go"] = snapshot.languages.at("go");
  EXPECT_EQ(pick_snapshot_language(one, std::nullopt, "DIP")->id, "go");
  // An empty snapshot is the only case with no language to fall back on, so it fails.
  auto none = pick_snapshot_language(graph::Snapshot{}, std::nullopt, std::nullopt);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(), "snapshot has no languages; regenerate the report with `vorlix report`");
}

TEST(ResolveFocusId, PrinciplesThenMetricKeysThenLastSegment) {
  const graph::LevelGraph level = sample_level();
  std::vector<api::Principle> principles = sample_principles();
  const struct {
    const char* id;
    std::optional<Focus> focus;
  } cases[] = {
      {"SRP", Focus{Focus::Kind::Principle, "SRP"}},
      {"HK", Focus{Focus::Kind::Metric, "hk"}},
      {"Threshold.File.SLOC", Focus{Focus::Kind::Metric, "sloc"}},
      {"Cycle", Focus{Focus::Kind::Metric, "cycle"}},
      {"\xE2\x84\xAA" "ISS", std::nullopt},  // the Kelvin sign lowers to k, but "kiss" is no key
      {"H\xE2\x84\xAA", Focus{Focus::Kind::Metric, "hk"}},
      {"srp", std::nullopt},
  };
  for (const auto& c : cases) {
    // Metric keys match without regard to case, so HK gives hk. A dotted id is tried by its last
    // segment, so Threshold.File.SLOC gives SLOC and then sloc. Principle ids must match exactly,
    // so srp resolves to nothing.
    auto focus = resolve_focus_id(level, principles, c.id);
    if (c.focus) {
      ASSERT_TRUE(focus.ok()) << c.id << ": " << focus.error().message();
      EXPECT_EQ(*focus, *c.focus) << c.id;
    } else {
      EXPECT_FALSE(focus.ok()) << c.id;
    }
  }
  // The numeric keys and "cycle" in byte order; the principles in their order.
  EXPECT_EQ(resolve_focus_id(level, principles, "srp").error().message(),
            "unknown --focus 'srp'. Metrics: cognitive, cycle, fan_out, hk, sloc. Principles: SRP, ADP, KISS, DIP");
  // A principle named like a metric wins.
  principles.push_back(principle("HK", "HK", "hk"));
  // Principles are tried before metric keys, so the appended principle HK shadows the metric hk.
  EXPECT_EQ(*resolve_focus_id(level, principles, "HK"), (Focus{Focus::Kind::Principle, "HK"}));
}

TEST(MetricPrinciple, DressesAMetricOrCopiesTheCyclePrinciple) {
  const graph::LevelGraph level = sample_level();
  const std::vector<api::Principle> principles = sample_principles();

  // The dressed metric keeps its key as id and sort metric. Its title joins the metric's label and
  // description, and a coupling metric like hk lists in, out and common connections.
  const api::Principle hk = metric_principle(level, principles, "hk");
  EXPECT_EQ(hk.id, "hk");
  EXPECT_EQ(hk.label, "HK");
  EXPECT_EQ(hk.title, "HK — God-object risk");
  EXPECT_EQ(hk.prompt, "Information flow.");
  EXPECT_EQ(hk.sort_metric, "hk");
  EXPECT_EQ(hk.connections, (std::vector<std::string>{"in", "out", "common"}));

  // A plain size metric gets an empty prompt, no doc link and no connections.
  const api::Principle sloc = metric_principle(level, principles, "sloc");
  EXPECT_EQ(sloc.title, "Source lines — Source lines of code");
  EXPECT_EQ(sloc.prompt, "");
  EXPECT_FALSE(sloc.doc_url.has_value());
  EXPECT_TRUE(sloc.connections.empty());

  // An unknown key falls back to the key itself for both label and title.
  const api::Principle unknown = metric_principle(level, principles, "nope");
  EXPECT_EQ(unknown.label, "nope");
  EXPECT_EQ(unknown.title, "nope");

  // cycle borrows the ADP principle's title but keeps its own id and label. Its connections narrow
  // to common, the edges among a cycle's members.
  const api::Principle cycle = metric_principle(level, principles, "cycle");
  EXPECT_EQ(cycle.id, "cycle");
  EXPECT_EQ(cycle.label, "cycle");
  EXPECT_EQ(cycle.title, "ADP — Acyclic Dependencies Principle");
  EXPECT_EQ(cycle.connections, (std::vector<std::string>{"common"}));
}

TEST(RankModules, LargestFirstWithTiebreaksAndTierCounts) {
  graph::LevelGraph level = sample_level();
  // warn_count and info_count overlap: a module above the warning threshold also counts toward
  // info.
  const ModuleRanking sloc = rank_modules(level, "sloc");
  EXPECT_EQ(paths(sloc.modules), (std::vector<std::string>{"pkg/d.py", "a.py", "b.py", "pkg/c.py", "pkg/e.py"}));
  EXPECT_EQ(sloc.warn_count, 2u);  // 30 and 25 exceed 20
  EXPECT_EQ(sloc.info_count, 3u);  // and 12 exceeds 10

  // A key no node carries: all equal, so by sloc; no counts.
  const ModuleRanking none = rank_modules(level, "fan_out");
  EXPECT_EQ(paths(none.modules), (std::vector<std::string>{"pkg/d.py", "a.py", "b.py", "pkg/c.py", "pkg/e.py"}));
  EXPECT_EQ(none.warn_count + none.info_count, 0u);

  // Equal values keep the node order; a value equal to a threshold does not
  // count; text and booleans are 0; NaN ranks above +inf.
  level.nodes[0].attributes["cognitive"] = std::int64_t{4};
  level.nodes[2].attributes["cognitive"] = "many";
  level.nodes[4].attributes["cognitive"] = std::numeric_limits<double>::quiet_NaN();
  // A value of 4 on the first node, text on the third and NaN on the fifth exercise the three
  // rules above in one ranking.
  const ModuleRanking cognitive = rank_modules(level, "cognitive");
  EXPECT_EQ(paths(cognitive.modules), (std::vector<std::string>{"pkg/e.py", "b.py", "a.py", "pkg/d.py", "pkg/c.py"}));
  EXPECT_EQ(cognitive.warn_count, 1u);
  EXPECT_EQ(cognitive.info_count, 3u);

  // With the sample's cycles, each of the five modules counts in both tiers.
  const ModuleRanking cycle = rank_modules(level, "cycle");
  EXPECT_EQ(paths(cycle.modules), (std::vector<std::string>{"b.py", "a.py", "pkg/d.py", "pkg/e.py", "pkg/c.py"}));
  EXPECT_EQ(cycle.warn_count, 5u);
  EXPECT_EQ(cycle.info_count, 5u);
}

TEST(SelectCycles, ChainFirstThenLargerThenFirstMember) {
  graph::LevelGraph level = sample_level();
  // Two extra mutual cycles list three ids each. 0.py has no node in the level, so only a.py and
  // b.py of the first one resolve.
  level.cycles.push_back({"mutual", {"{target}/0.py", "{target}/a.py", "{target}/b.py"}});
  level.cycles.push_back({"mutual", {"{target}/x.py", "{target}/a.py", "{target}/gone.py"}});
  const auto chosen = select_cycles(level, 10);
  // Expected order is the chain first, then the two three-id cycles by first id (0.py before
  // x.py), then the sample's two-id cycle.
  ASSERT_EQ(chosen.size(), 4u);
  EXPECT_EQ(chosen[0].cycle->kind, "chain");
  EXPECT_EQ(paths(chosen[0].members), (std::vector<std::string>{"pkg/d.py", "pkg/e.py", "pkg/c.py"}));
  EXPECT_EQ(chosen[1].cycle->nodes.front(), "{target}/0.py");
  EXPECT_EQ(paths(chosen[1].members), (std::vector<std::string>{"b.py", "a.py"}));  // ids without a node skipped
  EXPECT_EQ(chosen[2].cycle->nodes.front(), "{target}/x.py");
  EXPECT_EQ(chosen[3].cycle->nodes.size(), 2u);
  // The limit caps how many cycles are returned; zero returns none.
  EXPECT_EQ(select_cycles(level, 1).size(), 1u);
  EXPECT_TRUE(select_cycles(level, 0).empty());
}

TEST(Severity, ParsesTiersExactly) {
  EXPECT_EQ(*parse_severity("info"), Severity::Info);
  EXPECT_EQ(*parse_severity("warning"), Severity::Warning);
  EXPECT_EQ(*parse_severity("auto"), Severity::Auto);
  // Matching is exact and lower case only. The echoed value in the error has its control bytes
  // escaped.
  EXPECT_EQ(parse_severity("Warning").error().message(), "invalid --severity 'Warning': expected info, warning, or auto");
  EXPECT_EQ(parse_severity("w\x1b]0;t\x07").error().message(),
            "invalid --severity 'w\\x1b]0;t\\x07': expected info, warning, or auto");
  // Giving no --severity means warning then info, in that order.
  EXPECT_EQ(*parse_severities({}), (std::vector<Severity>{Severity::Warning, Severity::Info}));
  const std::vector<std::string> mixed = {"info", "bad", "worse"};
  // Parsing stops at the first bad value, so worse is never reported.
  EXPECT_EQ(parse_severities(mixed).error().message(), "invalid --severity 'bad': expected info, warning, or auto");
}

TEST(ModuleInFocus, RelativeAbsoluteAndDisplayPaths) {
  // lib's id is relative to the target, while crate's carries a {crate} prefix. A relative pattern
  // therefore reaches lib only.
  const api::Node lib = module("src/lib.rs", {});
  api::Node crate = lib;
  crate.id = "{crate}/src/lib.rs";
  const struct {
    std::vector<std::string> values;
    bool lib, crate;
  } cases[] = {
      {{}, true, true},
      {{"src"}, true, false},  // inside the target: needs a project file
      {{"./src/"}, true, false},
      {{"/proj/src"}, true, false},
      {{"lib"}, false, false},
      {{"src/lib.rs"}, true, false},
      {{"/elsewhere/src"}, false, false},
  };
  for (const auto& c : cases) {
    // Both directory arguments are /proj. src, ./src/ and /proj/src then behave alike, while the
    // bare name fragment lib matches nothing.
    const check::FocusFilter filter = check::make_focus_filter(c.values, "/proj", "/proj");
    EXPECT_EQ(module_in_focus(lib, filter), c.lib) << (c.values.empty() ? "" : c.values[0]);
    EXPECT_EQ(module_in_focus(crate, filter), c.crate) << (c.values.empty() ? "" : c.values[0]);
  }
  // Outside the target a pattern has no relative form and matches the
  // display path of any id.
  const std::vector<std::string> outside = {"src"};
  EXPECT_TRUE(module_in_focus(crate, check::make_focus_filter(outside, "/proj", "/other")));
  // Where a link inside the target leads is a place of the target's modules
  // only.
  check::FocusFilter linked;
  linked.target = "/proj";
  linked.patterns = {check::FocusPattern{"alias", "alias", "src"}};
  // The pattern's resolved place, src, holds lib's relative id. crate's prefixed id is not one of
  // the target's module paths, so it stays out.
  EXPECT_TRUE(module_in_focus(lib, linked));
  EXPECT_FALSE(module_in_focus(crate, linked));
}

TEST(TextHelpers, PathsLabelsAndValues) {
  // Only a leading brace group closed directly before a slash is stripped. {a}b/c is kept whole,
  // and {a}/b}/c loses just its first group.
  EXPECT_EQ(display_path("{target}/src/lib.rs"), "src/lib.rs");
  EXPECT_EQ(display_path("crate::x"), "crate::x");
  EXPECT_EQ(display_path("{a}b/c"), "{a}b/c");
  EXPECT_EQ(display_path("{a}/b}/c"), "b}/c");

  graph::LevelGraph level = sample_level();
  level.node_attributes["short"] = metric("Long label");
  level.node_attributes["short"].short_ = "SL";
  level.node_attributes["same"] = metric("Same", {}, "Same");
  // A metric's short name wins over its label. A key with no metric shows as itself.
  EXPECT_EQ(metric_label(level, "short"), "SL");
  EXPECT_EQ(metric_label(level, "nothing"), "nothing");
  EXPECT_EQ(metric_title(level, "same"), "Same");
  EXPECT_EQ(metric_title(level, "cognitive"), "Cognitive");
  // cycle has no metric entry, so its name is the bare key; sloc's name is its label.
  EXPECT_EQ(metric_name(level, "cycle"), "cycle");
  EXPECT_EQ(metric_name(level, "sloc"), "Source lines");

  const struct {
    double v;
    const char* text;
  } values[] = {{2.5, "Source lines 3"},
                {-2.5, "Source lines -3"},
                {2.4999, "Source lines 2"},
                {std::nan(""), "Source lines 0"},
                {1e300, "Source lines 9223372036854775807"},
                {-1e300, "Source lines -9223372036854775808"},
                {9223372036854775807.0, "Source lines 9223372036854775807"}};
  // Values round half away from zero, NaN shows as 0, and anything outside the 64-bit signed range
  // clamps to its nearer end. 9223372036854775807.0 is 2^63 as a double, so it clamps too.
  for (const auto& c : values) EXPECT_EQ(labelled_value(level, "sloc", c.v), c.text) << c.v;
  // For cycle the label stands alone and the value is dropped.
  EXPECT_EQ(labelled_value(level, "cycle", 7), "cycle");
}

TEST(ColumnText, WidthsInBytesFillInCharacters) {
  // left and right pad to the width but never truncate: toolong stays whole at width 3.
  EXPECT_EQ(left("ab", 4), "ab  ");
  EXPECT_EQ(left("é", 3), "é  ");  // two bytes, one character: two blanks
  EXPECT_EQ(right("7", 4), "   7");
  EXPECT_EQ(left("toolong", 3), "toolong");
  // Text of at most width bytes is kept. Longer text keeps width minus one bytes plus an ellipsis,
  // so abcdefg at 6 becomes abcde….
  EXPECT_EQ(cut("abcdef", 6), "abcdef");
  EXPECT_EQ(cut("abcdefg", 6), "abcde…");
  EXPECT_EQ(cut("abcdé", 5), "abcd…");  // four bytes, then back off the half character
  EXPECT_EQ(cut("aé", 2), "a…");
  // characters counts code points, so the three-byte dash counts once.
  EXPECT_EQ(characters("a—b"), 3u);
}

}  // namespace
}  // namespace cli::recommend
