#include "cli/check/violations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "cli/check/baseline.hpp"
#include "cli/config/file_metrics.hpp"
#include "graph/checks/text.hpp"

namespace cli::check {
namespace {

api::Node node(std::string id, api::AttrMap attrs = {}, std::string kind = "file") {
  return api::Node{std::move(id), std::move(kind), "n", std::nullopt, std::move(attrs)};
}

std::map<std::string, graph::LanguageSnapshot> one_language(graph::LevelGraph files, std::string lang = "python") {
  graph::LanguageSnapshot s;
  s.graphs["files"] = std::move(files);
  return {{std::move(lang), std::move(s)}};
}

config::RulesConfig cycle_rules(config::CycleBudget mutual, config::CycleBudget chain) {
  config::RulesConfig r;
  r.cycles = {mutual, chain};
  return r;
}

// The violations a judgement finds, with no names of the project's own.
std::vector<graph::Violation> judged_violations(const std::map<std::string, graph::LanguageSnapshot>& languages,
                                                const RulesByLanguage& rules,
                                                std::uint64_t check_steps = graph::checks::kCheckRuleSteps) {
  return judge_rules(languages, rules, ProjectNames{}, check_steps).violations;
}

std::vector<std::string> messages(const std::vector<graph::Violation>& vs) {
  std::vector<std::string> out;
  for (const auto& v : vs) out.push_back(v.message);
  return out;
}

graph::CycleGroup cycle(std::string kind, int members) {
  graph::CycleGroup g{std::move(kind), {}};
  for (int i = 1; i <= members; ++i) g.nodes.push_back("m" + std::to_string(i));
  return g;
}

TEST(Violations, CycleMessagesAndBudgets) {
  const auto on = config::CycleBudget::allow(0);
  const struct {
    std::vector<graph::CycleGroup> cycles;
    config::RulesConfig rules;
    std::vector<std::string> messages;
  } cases[] = {
      // A chain's members are listed with no sign of direction: they need
      // not lie on one path of imports in the order given.
      {{cycle("chain", 3)}, cycle_rules(on, on), {"chain cycle among m1, m2, m3"}},
      {{cycle("chain", 4)}, cycle_rules(on, on), {"chain cycle among m1, m2, m3, m4"}},
      {{cycle("chain", 7)}, cycle_rules(on, on), {"chain cycle among m1, m2, m3, m4 and 3 more (7 nodes total)"}},
      {{cycle("mutual", 2)}, cycle_rules(on, on), {"mutual cycle between m1 ↔ m2"}},
      {{cycle("lib", 6)}, cycle_rules(on, on), {"cycle: m1 ↔ m2 ↔ m3 ↔ m4 (+2 more)"}},
      {{cycle("lib", 2)}, config::RulesConfig{}, {"cycle: m1 ↔ m2"}},  // no budget for other kinds
      {{cycle("mutual", 2), cycle("mutual", 2), cycle("mutual", 2)},
       cycle_rules(config::CycleBudget::allow(1), on),
       std::vector<std::string>(3, "mutual cycle between m1 ↔ m2  (over budget: 3 > 1)")},
      {{cycle("mutual", 2), cycle("mutual", 2), cycle("mutual", 2)}, cycle_rules(config::CycleBudget::allow(3), on), {}},
      // A group that was not dropped is measured against an allowance of 0.
      {{cycle("chain", 3)}, config::RulesConfig{}, {"chain cycle among m1, m2, m3"}},
  };
  for (const auto& c : cases) {
    graph::LevelGraph g;
    g.cycles = c.cycles;
    const auto vs = judged_violations(one_language(g), {{"python", c.rules}});
    EXPECT_EQ(messages(vs), c.messages) << c.cycles.front().kind;
    for (const auto& v : vs) {
      EXPECT_EQ(v.group, "CYC");
      EXPECT_EQ(v.language, "python");
      EXPECT_EQ(v.graph, "files");
      EXPECT_EQ(v.weight, static_cast<double>(c.cycles.front().nodes.size()));
    }
  }
}

TEST(Violations, CycleLocation) {
  graph::LevelGraph g;
  g.cycles = {graph::CycleGroup{"mutual", {"b", "a"}}, graph::CycleGroup{"mutual", {"c", "d"}},
              graph::CycleGroup{"mutual", {}}};
  g.edges = {api::Edge{"x", "a", "uses", 1, {}}, api::Edge{"a", "b", "uses", 7, {}}, api::Edge{"b", "a", "uses", 9, {}}};
  const auto vs = judged_violations(one_language(g), {{"python", cycle_rules(config::CycleBudget::allow(0), {})}});
  ASSERT_EQ(vs.size(), 3u);
  EXPECT_EQ(vs[0].location, "a");
  EXPECT_EQ(vs[0].line, 7u);
  EXPECT_EQ(vs[0].rule, "cycle.mutual");
  EXPECT_EQ(vs[1].location, "c");  // no edge inside: the first member
  EXPECT_EQ(vs[1].line, std::nullopt);
  EXPECT_EQ(vs[2].location, "");
}

api::Edge placing_edge(std::string source, std::string target, std::uint32_t line) {
  return api::Edge{std::move(source), std::move(target), "uses", line, {}};
}

// "location:line" of each violation, "location" alone without a line.
std::vector<std::string> places(const std::vector<graph::Violation>& vs) {
  std::vector<std::string> out;
  for (const auto& v : vs) out.push_back(v.location + (v.line ? ":" + std::to_string(*v.line) : ""));
  return out;
}

// A hub in six groups, another in six more, one group of both, and edges
// between them given twice.
std::vector<graph::CycleGroup> hub_groups() {
  std::vector<graph::CycleGroup> groups;
  for (int i = 1; i <= 6; ++i) groups.push_back({"mutual", {"h", "x" + std::to_string(i)}});
  for (int i = 1; i <= 6; ++i) groups.push_back({"mutual", {"k", "y" + std::to_string(i)}});
  groups.push_back({"mutual", {"h", "k"}});
  return groups;
}

// A run's cycles share no node; a baseline read from a file may hold any
// groups. Each is placed at the first edge, in edge order, whose two ends
// are both its members.
TEST(Violations, CyclePlacesAtTheFirstEdgeInside) {
  const auto e = placing_edge;
  std::vector<std::string> hub_places(6, "h");
  hub_places[2] = "x3:2";
  hub_places.insert(hub_places.end(), 5, "k");
  hub_places.push_back("y6:4");
  hub_places.push_back("h:1");
  const struct {
    const char* name;
    std::vector<graph::CycleGroup> cycles;
    std::vector<api::Edge> edges;
    std::vector<std::string> places;
  } cases[] = {
      {"edge order, not member order", {{"mutual", {"a", "b"}}}, {e("b", "a", 3), e("a", "b", 1)}, {"b:3"}},
      {"a member's edge to itself", {{"chain", {"a", "b", "c"}}}, {e("x", "a", 1), e("c", "c", 4), e("a", "b", 2)},
       {"c:4"}},
      {"an edge between two groups is inside neither",
       {{"mutual", {"a", "b"}}, {"mutual", {"c", "d"}}},
       {e("a", "c", 1), e("d", "c", 2), e("b", "a", 3)},
       {"b:3", "d:2"}},
      {"groups that share a node take each its own edge",
       {{"mutual", {"h", "a"}}, {"mutual", {"h", "b"}}, {"mutual", {"b", "h"}}},
       {e("h", "b", 1), e("a", "h", 2)},
       {"a:2", "h:1", "h:1"}},
      {"a member named twice", {{"mutual", {"a", "a", "b"}}}, {e("a", "b", 5)}, {"a:5"}},
      {"no edge inside: the first member", {{"mutual", {"q", "p"}}}, {e("p", "z", 1)}, {"q"}},
      {"no member: no place", {{"mutual", {}}}, {e("a", "b", 1)}, {""}},
      {"hubs in many groups, an edge given twice",
       hub_groups(),
       {e("h", "k", 1), e("h", "k", 1), e("x3", "h", 2), e("k", "h", 3), e("y6", "k", 4)},
       hub_places},
  };
  const auto rules = cycle_rules(config::CycleBudget::allow(0), config::CycleBudget::allow(0));
  for (const auto& c : cases) {
    graph::LevelGraph g;
    g.cycles = c.cycles;
    g.edges = c.edges;
    EXPECT_EQ(places(judged_violations(one_language(g), {{"python", rules}})), c.places) << c.name;
  }
}

// Random groups over few nodes (most sharing some) and random edges, each
// placed as a scan of every edge for every group places it.
TEST(Violations, CyclePlacesAsAScanOfEveryEdge) {
  std::mt19937 random(106);
  const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  const auto rules = cycle_rules(config::CycleBudget::allow(0), config::CycleBudget::allow(0));
  for (int round = 0; round < 300; ++round) {
    const std::uint32_t nodes = 2 + below(12);
    graph::LevelGraph g;
    const std::uint32_t groups = below(10);
    for (std::uint32_t i = 0; i < groups; ++i) {
      graph::CycleGroup group{below(3) == 0 ? "chain" : "mutual", {}};
      const std::uint32_t members = below(6);
      for (std::uint32_t m = 0; m < members; ++m) group.nodes.push_back("n" + std::to_string(below(nodes)));
      g.cycles.push_back(std::move(group));
    }
    const std::uint32_t edges = below(40);
    for (std::uint32_t i = 0; i < edges; ++i) {
      g.edges.push_back(placing_edge("n" + std::to_string(below(nodes)), "n" + std::to_string(below(nodes)), i + 1));
    }
    std::vector<std::string> expected;
    for (const graph::CycleGroup& group : g.cycles) {
      const auto member = [&](std::string_view id) {
        return std::find(group.nodes.begin(), group.nodes.end(), id) != group.nodes.end();
      };
      const auto inside = std::find_if(g.edges.begin(), g.edges.end(),
                                       [&](const api::Edge& x) { return member(x.source) && member(x.target); });
      if (inside != g.edges.end()) expected.push_back(std::string(inside->source) + ":" + std::to_string(*inside->line));
      else expected.push_back(group.nodes.empty() ? "" : group.nodes.front());
    }
    EXPECT_EQ(places(judged_violations(one_language(g), {{"python", rules}})), expected) << "round " << round;
  }
}

// A baseline's cycles are matched with today's by their place: a cycle
// that keeps the first edge inside it is not new, however it grows.
TEST(Violations, CyclesMatchedWithABaselineByTheirPlace) {
  const auto e = placing_edge;
  const auto on = config::CycleBudget::allow(0);
  const struct {
    const char* name;
    std::vector<graph::CycleGroup> before_cycles;
    std::vector<api::Edge> before_edges;
    std::vector<graph::CycleGroup> now_cycles;
    std::vector<api::Edge> now_edges;
    std::vector<std::string> new_places;
    Verdict verdict;
  } cases[] = {
      {"the same cycle", {{"mutual", {"a", "b"}}}, {e("a", "b", 1), e("b", "a", 2)},
       {{"mutual", {"b", "a"}}}, {e("a", "b", 3), e("b", "a", 4)}, {}, Verdict::neutral},
      {"a chain that grows at its place", {{"chain", {"a", "b", "c"}}}, {e("a", "b", 1), e("b", "c", 1), e("c", "a", 1)},
       {{"chain", {"d", "c", "b", "a"}}}, {e("a", "b", 1), e("b", "d", 1), e("d", "c", 1), e("c", "a", 1)}, {},
       Verdict::neutral},
      {"the first edge inside moved", {{"mutual", {"a", "b"}}}, {e("a", "b", 1), e("b", "a", 2)},
       {{"mutual", {"a", "b"}}}, {e("b", "a", 2), e("a", "b", 1)}, {"b:2"}, Verdict::degraded},
      {"a cycle gone", {{"mutual", {"a", "b"}}, {"mutual", {"c", "d"}}}, {e("a", "b", 1), e("c", "d", 1)},
       {{"mutual", {"a", "b"}}}, {e("a", "b", 1)}, {}, Verdict::improved},
      {"groups of a baseline that share files", {{"mutual", {"h", "a"}}, {"mutual", {"h", "b"}}},
       {e("h", "b", 1), e("a", "h", 2)}, {{"mutual", {"h", "b"}}, {"mutual", {"c", "d"}}},
       {e("c", "d", 5), e("h", "b", 1)}, {"c:5"}, Verdict::degraded},
  };
  const RulesByLanguage rules = {{"python", cycle_rules(on, on)}};
  for (const auto& c : cases) {
    graph::LevelGraph before;
    before.cycles = c.before_cycles;
    before.edges = c.before_edges;
    graph::LevelGraph now;
    now.cycles = c.now_cycles;
    now.edges = c.now_edges;
    const auto baseline = judged_violations(one_language(before), rules);
    const auto current = judged_violations(one_language(now), rules);
    const BaselineComparison compared = compare_with_baseline(current, baseline);
    EXPECT_EQ(places(compared.new_violations), c.new_places) << c.name;
    EXPECT_EQ(compared.verdict, c.verdict) << c.name;
  }
}

TEST(Violations, Thresholds) {
  const std::string sloc_label = config::find_file_metric("sloc")->label;
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    api::AttrValue value;
    double limit;
    std::optional<std::string> message;
    double weight;
  } cases[] = {
      {std::int64_t{612}, 500, sloc_label + " 612 exceeds limit 500 by 112 (+22.4%)", 1.224},
      {std::int64_t{507}, 500, sloc_label + " 507 exceeds limit 500 by 7 (+1.4%)", 1.014},
      {std::int64_t{500'001}, 500'000, sloc_label + " 500001 exceeds limit 500000 by 1 (+0.0002%)", 1.000002},
      {std::int64_t{1'500}, 500, sloc_label + " 1500 exceeds limit 500 by 1000 (+200%)", 3.0},
      {12.5, 5, sloc_label + " 12.50 exceeds limit 5.00 by 7.50 (+150%)", 2.5},
      {5.001, 5, sloc_label + " 5.00 exceeds limit 5.00 by 0.001 (+0.02%)", 1.0002},
      // No share of a limit of 0 (or below): the excess alone.
      {std::int64_t{3}, 0, sloc_label + " 3 exceeds limit 0 by 3", inf},
      {std::int64_t{3}, -2, sloc_label + " 3 exceeds limit -2 by 5", inf},
      {std::int64_t{500}, 500, std::nullopt, 0},  // equal is within the limit
      {std::nan(""), 1, std::nullopt, 0},
      {std::string("612"), 1, std::nullopt, 0},
      {true, 0, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    graph::LevelGraph g;
    g.nodes = {node("{target}/a.py", {{"sloc", c.value}})};
    config::RulesConfig r;
    r.thresholds.file = {{"sloc", c.limit}};
    const auto vs = judged_violations(one_language(g), {{"python", r}});
    ASSERT_EQ(vs.size(), c.message ? 1u : 0u) << c.limit;
    if (!c.message) continue;
    EXPECT_EQ(vs[0].message, *c.message);
    EXPECT_DOUBLE_EQ(vs[0].weight, c.weight);
    EXPECT_EQ(vs[0].rule, "threshold.file.sloc");
    EXPECT_EQ(vs[0].group, config::find_file_metric("sloc")->category);
    EXPECT_EQ(vs[0].location, "{target}/a.py");
  }
}

TEST(Violations, MetricsOutsideTheFileListAndExternalNodes) {
  graph::LevelGraph g;
  api::AttributeSpec coupled;
  coupled.group = "coupling";
  api::AttributeSpec lines;
  lines.group = "loc";
  g.node_attributes = {{"x_coupled", coupled}, {"x_lines", lines}};
  g.nodes = {node("ext:a", {{"x_coupled", 9.0}}, "external"), node("b", {{"x_coupled", 9.0}, {"external", true}}),
             node("c", {{"x_coupled", 9.0}, {"x_lines", 9.0}, {"x_other", 9.0}})};
  config::RulesConfig r;
  r.thresholds.file = {{"x_coupled", 1}, {"x_lines", 1}, {"x_other", 1}};
  const auto vs = judged_violations(one_language(g), {{"python", r}});
  ASSERT_EQ(vs.size(), 3u);
  EXPECT_EQ(vs[0].group, "CPL");
  EXPECT_EQ(vs[1].group, "SIZ");
  EXPECT_EQ(vs[2].group, "CPX");
  EXPECT_EQ(vs[2].message, "x_other 9 exceeds limit 1 by 8 (+800%)");
}

TEST(Violations, OrderAcrossLanguages) {
  graph::LevelGraph with_cycle;
  with_cycle.cycles = {cycle("mutual", 2)};
  with_cycle.nodes = {node("z", {{"sloc", std::int64_t{9}}})};
  auto languages = one_language(with_cycle, "rust");
  languages.merge(one_language(with_cycle, "go"));
  languages["md"] = graph::LanguageSnapshot{};  // no files level: nothing
  config::RulesConfig r = cycle_rules(config::CycleBudget::allow(0), {});
  r.thresholds.file = {{"sloc", 1}};
  const auto vs = judged_violations(languages, {{"go", r}, {"rust", r}});
  ASSERT_EQ(vs.size(), 4u);
  EXPECT_EQ(vs[0].language, "go");
  EXPECT_EQ(vs[0].rule, "cycle.mutual");
  EXPECT_EQ(vs[1].rule, "threshold.file.sloc");
  EXPECT_EQ(vs[2].language, "rust");
  // A language without rules gets empty ones: its cycle is still reported.
  EXPECT_EQ(judged_violations(languages, {}).size(), 2u);
}

TEST(Violations, CheckRules) {
  graph::LevelGraph g;
  g.nodes = {node("{target}/big.py", {{"sloc", std::int64_t{9}}}), node("{target}/small.py", {{"sloc", std::int64_t{2}}}),
             node("ext:os", {{"sloc", std::int64_t{9}}}, "external")};
  config::RulesConfig r;
  r.thresholds.file = {{"sloc", 5}};
  r.defs = {{"is_big", "sloc > 5"}};
  graph::builtin::CheckDef big{"is_big", "{name} is big", "TST", "why {name}", "fix it", "Big"};
  graph::builtin::CheckDef plain{"sloc > 1", "{stem} has code", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  graph::builtin::CheckDef broken{"sloc >", "never", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  r.checks = {{"big", big}, {"broken", broken}, {"plain", plain}};
  const auto vs = judged_violations(one_language(g), {{"python", r}});

  std::vector<std::string> rules;
  for (const auto& v : vs) rules.push_back(v.rule + " @" + v.location);
  EXPECT_EQ(rules, (std::vector<std::string>{"check.broken @", "threshold.file.sloc @{target}/big.py",
                                             "check.big @{target}/big.py", "check.plain @{target}/big.py",
                                             "check.plain @{target}/small.py"}));
  ASSERT_EQ(vs.size(), 5u);
  EXPECT_EQ(vs[0].group, "LNT");
  EXPECT_TRUE(std::isinf(vs[0].weight));
  EXPECT_TRUE(vs[0].message.starts_with("check `broken`: invalid `when` predicate: ")) << vs[0].message;
  EXPECT_EQ(vs[2].message, "big.py is big");
  EXPECT_EQ(vs[2].group, "TST");
  EXPECT_EQ(vs[2].why, "why big.py");
  EXPECT_EQ(vs[2].fix, "fix it");
  EXPECT_EQ(vs[2].weight, 1.0);
  EXPECT_EQ(vs[4].message, "small has code");
  EXPECT_EQ(vs[4].group, "LNT");
  EXPECT_EQ(vs[4].why, std::nullopt);
}

// Check rules share one budget of steps across the languages of a
// snapshot. A rule it stopped on some files is a finding of its own,
// without a place and ranked first, naming the budget, how many files it
// did not judge and the first of them; what it judged before stays.
TEST(Violations, ACheckRuleTheBudgetStoppedIsAFinding) {
  graph::LevelGraph g;
  for (int i = 0; i < 40; ++i) {
    g.nodes.push_back(node("{target}/m" + std::to_string(100 + i) + ".py", {{"sloc", std::int64_t{9}}}));
  }
  config::RulesConfig r;
  const std::string ten = "[0,1,2,3,4,5,6,7,8,9]";
  r.checks = {{"big", {"sloc > 5", "{name} is big", "TST", std::nullopt, std::nullopt, std::nullopt}},
              {"heavy", {ten + ".all(a, " + ten + ".all(b, sloc > 5))", "{name} is heavy", std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt}}};
  auto languages = one_language(g);
  languages.emplace("go", languages.at("python"));
  const auto ample = judged_violations(languages, {{"python", r}, {"go", r}});
  EXPECT_EQ(ample.size(), 160u);

  const auto vs = judged_violations(languages, {{"python", r}, {"go", r}}, 20'000);
  std::vector<std::string> unjudged;
  std::size_t judged = 0;
  for (const auto& v : vs) {
    if (!v.location.empty()) {
      ++judged;
      continue;
    }
    unjudged.push_back(v.language + " " + v.rule + " " + v.group + ": " + v.message);
    EXPECT_TRUE(std::isinf(v.weight)) << v.message;
  }
  EXPECT_GT(judged, 0u);
  ASSERT_EQ(unjudged.size(), 4u) << ::testing::PrintToString(unjudged);
  EXPECT_TRUE(unjudged[0].starts_with("go check.big TST: check `big` was not judged on ")) << unjudged[0];
  EXPECT_TRUE(unjudged[1].starts_with("go check.heavy LNT: check `heavy` was not judged on ")) << unjudged[1];
  // The budget spent in go, python judges nothing.
  EXPECT_EQ(unjudged[2], "python check.big TST: check `big` was not judged on 40 files: the budget of 20000 steps "
                         "the check rules share stopped it (the first m100.py)");
  EXPECT_EQ(unjudged[3], "python check.heavy LNT: check `heavy` was not judged on 40 files: the budget of 20000 "
                         "steps the check rules share stopped it (the first m100.py)");
}

// A rule the memory an evaluation may take stopped on some files and the
// budget on others names both, with how many files each stopped and the
// first of them.
TEST(Violations, ACheckRuleTheMemoryBoundStoppedNamesItBesideTheBudget) {
  graph::LevelGraph g;
  for (int i = 0; i < 3; ++i) g.nodes.push_back(node("{target}/m" + std::to_string(100 + i) + ".py"));
  // Lists of four joined level on level: 4^14 elements in the deepest.
  std::string lists = "size(v14)";
  for (int k = 14; k > 1; --k) {
    const std::string v = "v" + std::to_string(k - 1);
    lists = "[" + v + "+" + v + "+" + v + "+" + v + "].map(v" + std::to_string(k) + ", " + lists + ")";
  }
  config::RulesConfig r;
  r.checks = {{"lists", {"[[1,2,3,4]].map(v1, " + lists + ").size() > 0", "m", std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt}}};
  const auto vs = judged_violations(one_language(g), {{"python", r}}, 100'000'000);
  EXPECT_EQ(messages(vs), (std::vector<std::string>{
                              "check `lists` was not judged on 3 files: the budget of 100000000 steps the check rules "
                              "share on 2 (the first m101.py), the bound of 268435456 bytes of memory an evaluation "
                              "may take on 1 (the first m100.py)"}));
}

TEST(Violations, DropDisabledCycleKinds) {
  std::vector<graph::CycleGroup> cycles = {cycle("mutual", 2), cycle("chain", 3), cycle("other", 2)};
  std::vector<api::Node> nodes = {node("a", {{"cycle", std::string("chain")}}),
                                  node("b", {{"cycle", std::string("mutual")}}), node("c", {{"cycle", 1.0}})};
  drop_disabled_cycle_kinds(cycles, nodes, {config::CycleBudget::allow(0), config::CycleBudget::off()});
  ASSERT_EQ(cycles.size(), 2u);
  EXPECT_EQ(cycles[0].kind, "mutual");
  EXPECT_EQ(cycles[1].kind, "other");
  EXPECT_FALSE(nodes[0].attributes.contains("cycle"));
  EXPECT_TRUE(nodes[1].attributes.contains("cycle"));
  EXPECT_TRUE(nodes[2].attributes.contains("cycle"));

  // Both on: nothing changes.
  auto before = nodes;
  drop_disabled_cycle_kinds(cycles, nodes, {config::CycleBudget::allow(0), config::CycleBudget::allow(2)});
  EXPECT_EQ(cycles.size(), 2u);
  EXPECT_EQ(nodes, before);
}

TEST(Violations, CycleRuleGroup) {
  EXPECT_EQ(cycle_rule_group("cycle.mutual"), "CYC");
  EXPECT_EQ(cycle_rule_group("threshold.file.sloc"), config::find_file_metric("sloc")->category);
  EXPECT_EQ(cycle_rule_group("threshold.file.nothing"), "?");
}

graph::builtin::CheckDef rule_when(std::string when, std::string message = "{path}") {
  return graph::builtin::CheckDef{std::move(when), std::move(message), std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt};
}

// A check rule that fails on every file it tells anything of judges no
// file of the run: it is noted, by its id whatever the languages, with the
// first file it failed on and its words. One that gives true or false on
// some file, in any language, is not; nor is one that only reads a value
// the files lack of a name its language or the project defines, nor one
// that ran on no file. A rule shared by every language may read what any
// language writes, analysed or not; one set for a language alone that
// reads what only other languages write is noted, with those languages.
// (No plugin is registered here: what a language writes as built in, such
// as `headings` of Markdown, is tried end to end.)
TEST(Violations, ARuleThatJudgesNoFileIsNoted) {
  graph::LevelGraph python;
  python.nodes = {node("{target}/app/7.py", {{"sloc", std::int64_t{9}}, {"only_here", std::int64_t{1}},
                                             {"owner", std::string("team")}}),
                  node("{target}/app/main.py", {{"sloc", std::int64_t{3}}}), node("ext:os", {}, "external")};
  graph::LevelGraph go;
  go.nodes = {node("{target}/cmd/run.go", {{"sloc", std::int64_t{4}}})};
  graph::LevelGraph externals;
  externals.nodes = {node("ext:serde", {}, "external")};
  std::map<std::string, graph::LanguageSnapshot> languages = one_language(python);
  languages.merge(one_language(go, "go"));
  languages.merge(one_language(externals, "rust"));

  // The project defines a metric of Markdown, which the run does not
  // analyse, one of every language that gave no value on any file, and
  // one of Python alone.
  ProjectNames project;
  project.metrics = {{"md", {"hd"}}, {"base", {"coupling"}}, {"python", {"py_only"}}};
  project.own_checks = {{"go", {"go_hd", "go_only_here", "go_fan_in", "go_coupling", "go_py_only",
                                "go_typo"}}};

  config::RulesConfig r;
  r.checks = {{"typo_fn", rule_when("nosuchfn(1) == 1")},
              {"typo_name", rule_when("slco > 10")},
              {"number", rule_when("sloc + 1")},
              {"text", rule_when("sloc > 'a'")},
              {"pattern", rule_when("path.matches('(')")},
              {"some_stems", rule_when("int(stem) > 5")},    // judged on app/7.py alone
              {"one_language", rule_when("only_here > 0")},  // unknown in go, judged in python
              {"measured", rule_when("closures > 3")},    // a count no file here holds
              {"held_text", rule_when("owner == 'team' && nosuchfn(1)")},  // app/7.py alone holds `owner`
              {"no_cycles", rule_when("cycle == 'mutual'")},  // no file is in a cycle
              {"md_metric", rule_when("hd > 0.5")},          // a Markdown metric of the project
              {"no_value", rule_when("coupling > 10")},      // a metric that gave no value
              {"python_metric", rule_when("py_only > 1")},   // unknown in go
              {"passed_on", rule_when("depends_on(slco)")},  // a misspelling a function is given
              {"broken", rule_when("sloc >")}};
  config::RulesConfig go_rules = r;
  go_rules.checks.insert({{"go_hd", rule_when("hd > 0.5")},
                          {"go_only_here", rule_when("only_here > 0")},
                          {"go_fan_in", rule_when("fan_in > 3")},
                          {"go_coupling", rule_when("coupling > 3")},
                          {"go_py_only", rule_when("py_only > 1")},
                          {"go_typo", rule_when("slco > 10")}});
  const RulesByLanguage rules = {{"python", r}, {"go", go_rules}, {"rust", r}};
  const Judgement judged = judge_rules(languages, rules, project);

  std::vector<std::string> failing;
  for (const FailingRule& f : judged.notes.failing) {
    failing.push_back(f.id + " " + std::to_string(f.files) + " " + f.first_file + ": " + f.first_failure);
  }
  EXPECT_EQ(failing, (std::vector<std::string>{
                         "held_text 1 app/7.py: unbound function 'nosuchfn'",
                         "number 3 cmd/run.go: it gives a value of type int, not a bool",
                         "pattern 3 cmd/run.go: invalid regular expression \"(\": missing ): (",
                         "text 3 cmd/run.go: no matching overload for '_>_' applied to (int, string)",
                         "typo_fn 3 cmd/run.go: unbound function 'nosuchfn'",
                     }));
  // The names no file where a rule is set can hold are judged from the
  // predicate, once a rule, whatever its failures.
  const auto unwritten = [](const CheckNotes& notes) {
    std::vector<std::string> lines;
    for (const UnwrittenName& u : notes.unwritten) {
      std::string line = u.id;
      for (const std::string& name : u.names) line += " " + name;
      if (!u.own_language.empty()) {
        line += " [" + u.own_language + " reads it of";
        for (const std::string& writer : u.writers) line += " " + writer;
        line += "]";
      }
      lines.push_back(line);
    }
    return lines;
  };
  EXPECT_EQ(unwritten(judged.notes), (std::vector<std::string>{
                                         "go_hd hd [go reads it of md]",
                                         "go_only_here only_here [go reads it of python]",
                                         "go_py_only py_only [go reads it of python]",
                                         "go_typo slco",
                                         "passed_on slco",
                                         "typo_name slco",
                                     }));
  EXPECT_TRUE(judged.notes.cut.empty());
  // The findings are those build_violations gives.
  EXPECT_EQ(messages(judged.violations), messages(judged_violations(languages, rules)));

  // Without the project's metrics, a rule on one reads a misspelling.
  const Judgement bare = judge_rules(languages, {{"python", r}}, ProjectNames{});
  std::vector<std::string> named;
  for (const FailingRule& f : bare.notes.failing) named.push_back(f.id);
  EXPECT_EQ(named, (std::vector<std::string>{"held_text", "number", "pattern", "text", "typo_fn"}));
  EXPECT_EQ(unwritten(bare.notes), (std::vector<std::string>{"md_metric hd", "no_value coupling", "passed_on slco",
                                                              "python_metric py_only", "typo_name slco"}));
}

// The names a predicate reads are those of its program, wherever they
// stand: behind a `&&` that is false or a `||` that is true on every file,
// in either branch of `?:`, inside a comprehension or `has()`, in a helper
// of `[rules.defs]`; a comprehension's own variable and a helper's name are
// none, nor are the values every file is given. So each misspelling is
// named, whatever the files give, and a predicate that only reads names
// the files may lack is not.
TEST(Violations, ThePredicateSaysTheNamesItReads) {
  graph::LevelGraph g;
  g.nodes = {node("{target}/a.py", {{"sloc", std::int64_t{9}}}), node("{target}/b.py", {{"sloc", std::int64_t{2}}})};
  const struct {
    std::string when;
    std::vector<std::string> unknown;
  } cases[] = {
      {"sloc > 100000 && slco > 10", {"slco"}},
      {"slco > 10 && sloc > 100000", {"slco"}},
      {"sloc > 0 || slco > 10", {"slco"}},
      {"sloc > 0 ? true : nlco > 1", {"nlco"}},
      {"sloc < 0 ? nlco > 1 : false", {"nlco"}},
      {"[1, 2].exists(x, x > sloc) || [1].all(y, y < slco)", {"slco"}},
      {"[1, 2].exists(sloc, sloc > 1)", {}},
      {"[1].map(k, k + fan_inn).size() > 0", {"fan_inn"}},
      {"{'a': 1}.exists(key, key == stem && closures > 0)", {}},
      {"has(owner.team) || has(fan_in.x)", {"owner"}},
      {"big && !small", {"slco", "tiny"}},  // helpers
      {"big", {"slco"}},
      {"path.startsWith('a') && size(deps) + size(files) + size(siblings) + size(rdeps) > 0 && name != ext + dir",
       {}},
      {"int(stem) > 5 || cycle == 'mutual' || fan_in > 1 || mi < 10.0", {}},
      {"sloc > 'a' && slco > 1", {"slco"}},
  };
  for (const auto& c : cases) {
    config::RulesConfig r;
    r.defs = {{"big", "sloc > 1 && slco > 2"}, {"small", "tiny < 1"}};
    r.checks = {{"rule", rule_when(c.when)}};
    const Judgement judged = judge_rules(one_language(g), {{"python", r}}, ProjectNames{});
    for (const graph::Violation& v : judged.violations) EXPECT_FALSE(v.location.empty()) << c.when << v.message;
    std::vector<std::string> unknown;
    for (const UnwrittenName& u : judged.notes.unwritten) {
      EXPECT_EQ(u.id, "rule");
      EXPECT_TRUE(u.own_language.empty()) << c.when;
      unknown.insert(unknown.end(), u.names.begin(), u.names.end());
    }
    EXPECT_EQ(unknown, c.unknown) << c.when;
  }
}

// A text past its bound is cut in every finding, and the rule is noted
// with how many of its findings had one cut.
TEST(Violations, ARuleWhoseTextsAreCutIsNoted) {
  graph::LevelGraph g;
  for (int i = 0; i < 3; ++i) g.nodes.push_back(node("{target}/m" + std::to_string(i) + ".py"));
  std::string loud;
  for (int i = 0; i < 100'000; ++i) loud += "{path}";
  config::RulesConfig r;
  graph::builtin::CheckDef why_only = rule_when("path == 'm1.py'", "short");
  why_only.why = loud;
  r.checks = {{"loud", rule_when("true", loud)}, {"quiet", rule_when("true", "{path}")}, {"why_only", why_only}};
  const Judgement judged = judge_rules(one_language(g), {{"python", r}}, ProjectNames{});
  ASSERT_EQ(judged.violations.size(), 7u);
  for (const graph::Violation& v : judged.violations) {
    EXPECT_LE(v.message.size(), graph::checks::kRenderedTextLimit) << v.rule;
    if (v.why) {
      EXPECT_LE(v.why->size(), graph::checks::kRenderedTextLimit) << v.rule;
    }
  }
  // The template is read up to the bound, 1365 placeholders and "{p".
  EXPECT_EQ(judged.violations[0].message.size(), 1365 * 5 + std::string_view("…").size());
  EXPECT_TRUE(judged.violations[0].message.ends_with("m0.pym0.py…"));
  // Both were written past the bound; what they render to from what was
  // read is not (1365 × 5 bytes of `message`).
  EXPECT_EQ(judged.notes.cut, (std::vector<CutRule>{{"loud", 3, 0}, {"why_only", 1, 0}}));
  EXPECT_TRUE(judged.notes.failing.empty());
}

}  // namespace
}  // namespace cli::check
