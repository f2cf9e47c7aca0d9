// Measured counts and catalogue fields written onto nodes.
#include "graph/registry/write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "graph/registry/truncate.hpp"

namespace graph::registry {
namespace {

using I = std::int64_t;

// Every count except tloc is nonzero, with eta1 + eta2 = 30, n1 + n2 = 130 and spaces + branches =
// 7, so the expected fields below are easy to derive.
api::AstMetrics typical() {
  api::AstMetrics m;
  m.eta1 = 10;
  m.eta2 = 20;
  m.n1 = 50;
  m.n2 = 80;
  m.spaces = 3;
  m.branches = 4;
  m.cognitive = 5;
  m.exits = 2;
  m.args = 3;
  m.closures = 1;
  m.sloc = 100;
  m.lloc = 60;
  m.cloc = 10;
  m.blank = 5;
  m.tloc = 0;
  m.span_sloc = 120;
  return m;
}

std::set<std::string> keys(const api::Node& n) {
  std::set<std::string> out;
  for (const auto& [k, v] : n.attributes) out.insert(k);
  return out;
}

bool has(const api::Node& n, const char* key) { return n.attributes.contains(key); }

// tloc is 0 in typical(), so it is missing from the expected keys; lang, set beforehand, is left
// as it was.
TEST(WriteMetrics, ATypicalUnit) {
  api::Node n;
  n.attributes["lang"] = std::string("rs");
  write_metrics(n, typical());
  EXPECT_EQ(keys(n), (std::set<std::string>{"args", "blank", "branches", "bugs", "cloc", "closures", "cognitive",
                                             "cyclomatic", "effort", "eta1", "eta2", "exits", "lang", "length",
                                             "lloc", "mi", "mi_sei", "n1", "n2", "sloc", "spaces", "span_sloc",
                                             "time", "vocabulary", "volume"}));
  // 130 and 30 are the expected length and vocabulary; the 7 and 120 in mi are the expected
  // cyclomatic and typical()'s span_sloc.
  const double volume = 130.0 * std::log2(30.0);
  const double effort = 5.0 * 4.0 * volume;
  const double mi = 171.0 - 5.2 * std::log(volume) - 0.23 * 7.0 - 16.2 * std::log(120.0);
  EXPECT_EQ(n.attributes.at("sloc"), api::AttrValue(I{100}));
  EXPECT_EQ(n.attributes.at("cyclomatic"), api::AttrValue(I{7}));
  EXPECT_EQ(n.attributes.at("length"), api::AttrValue(I{130}));
  EXPECT_EQ(n.attributes.at("vocabulary"), api::AttrValue(I{30}));
  EXPECT_EQ(n.attributes.at("volume"), truncate_metric(volume));
  EXPECT_EQ(n.attributes.at("effort"), truncate_metric(effort));
  EXPECT_EQ(n.attributes.at("time"), truncate_metric(effort / 18.0));
  EXPECT_EQ(n.attributes.at("bugs"), truncate_metric(std::pow(effort, 2.0 / 3.0) / 3000.0));
  EXPECT_EQ(n.attributes.at("mi"), truncate_metric(mi));
  EXPECT_EQ(n.attributes.at("lang"), api::AttrValue(std::string("rs")));
}

// Each case changes one part of typical() and lists keys that must be gone and keys that must
// remain.
TEST(WriteMetrics, ValuesAtTheirFloorAreLeftOff) {
  struct Case {
    const char* name;
    void (*change)(api::AstMetrics&);
    std::vector<const char*> absent;
    std::vector<const char*> present;
  };
  // With sloc 0 none of the four line counts is written, yet the derived fields still appear. One
  // space and no branch puts cyclomatic at its floor of 1, so it is left off.
  const Case cases[] = {
      {"no source lines", [](api::AstMetrics& m) { m.sloc = 0; },
       {"sloc", "lloc", "cloc", "blank"}, {"cyclomatic", "mi", "mi_sei", "volume"}},
      {"one space, no branch", [](api::AstMetrics& m) { m.spaces = 1, m.branches = 0; }, {"cyclomatic"}, {"spaces"}},
      {"no operands", [](api::AstMetrics& m) { m.eta2 = 0; }, {"eta2", "effort", "bugs", "time"}, {"volume"}},
      {"empty vocabulary", [](api::AstMetrics& m) { m.eta1 = m.eta2 = 0; },
       {"volume", "mi", "mi_sei", "effort"}, {"length"}},
      {"no line span", [](api::AstMetrics& m) { m.span_sloc = 0; }, {"span_sloc", "mi", "mi_sei"}, {"volume"}},
      {"no exits", [](api::AstMetrics& m) { m.exits = 0; }, {"exits"}, {"args"}},
      {"test lines", [](api::AstMetrics& m) { m.tloc = 12; }, {}, {"tloc"}},
  };
  for (const Case& c : cases) {
    api::AstMetrics m = typical();
    c.change(m);
    api::Node n;
    write_metrics(n, m);
    for (const char* k : c.absent) EXPECT_FALSE(has(n, k)) << c.name << ": " << k;
    for (const char* k : c.present) EXPECT_TRUE(has(n, k)) << c.name << ": " << k;
  }
  // Here cyclomatic is 1 + 2 = 3, above its floor, so it is stored.
  api::AstMetrics m = typical();
  m.spaces = 1;
  m.branches = 2;
  api::Node n;
  write_metrics(n, m);
  EXPECT_EQ(n.attributes.at("cyclomatic"), api::AttrValue(I{3}));
}

// The second write uses all-zero counts except eta1 = 4, on a node that already holds typical()'s
// values.
TEST(WriteMetrics, WritingAgainReplacesAndRemoves) {
  api::Node n;
  write_metrics(n, typical());
  api::AstMetrics second;  // all zero, sloc 0 too
  second.eta1 = 4;
  write_metrics(n, second);
  // Zero counts of the second call remove the first call's values ...
  EXPECT_FALSE(has(n, "exits"));
  EXPECT_FALSE(has(n, "eta2"));
  EXPECT_EQ(n.attributes.at("eta1"), api::AttrValue(I{4}));
  // ... but with sloc 0 the line counts stay.
  EXPECT_EQ(n.attributes.at("sloc"), api::AttrValue(I{100}));
  EXPECT_EQ(n.attributes.at("lloc"), api::AttrValue(I{60}));
  // A derived field that now gives no value keeps its earlier value (ln of
  // volume 0 is infinite); one at its floor is removed; one that differs
  // from its floor is written, even as 0 (cyclomatic's floor is 1).
  api::Node first;
  write_metrics(first, typical());
  EXPECT_EQ(n.attributes.at("mi"), first.attributes.at("mi"));
  EXPECT_FALSE(has(n, "volume"));
  EXPECT_EQ(n.attributes.at("cyclomatic"), api::AttrValue(I{0}));
}

// The expected hk values match sloc × (fan_in × fan_out)²: 120 × 6² = 4320 and 10.5 × 1² = 10.5.
TEST(WriteDerived, HenryKafuraFromCoupling) {
  struct Case {
    const char* name;
    api::AttrMap attrs;
    std::optional<api::AttrValue> hk;
  };
  // A missing fan_out or sloc, or a string sloc, reads as 0.0, because counts and coupling values
  // default to zero. hk then comes out 0 and is not kept, and the earlier hk of 99 is removed.
  const Case cases[] = {
      {"busy and large", {{"sloc", I{120}}, {"fan_in", I{3}}, {"fan_out", I{2}}}, I{4320}},
      {"float counts", {{"sloc", 10.5}, {"fan_in", I{1}}, {"fan_out", I{1}}}, 10.5},
      {"no fan_out", {{"sloc", I{120}}, {"fan_in", I{3}}, {"hk", I{99}}}, std::nullopt},
      {"no sloc", {{"fan_in", I{3}}, {"fan_out", I{2}}}, std::nullopt},
      {"strings are no numbers", {{"sloc", std::string("120")}, {"fan_in", I{3}}, {"fan_out", I{2}}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    api::Node n;
    n.attributes = c.attrs;
    write_derived(n);
    auto it = n.attributes.find("hk");
    if (c.hk) {
      ASSERT_NE(it, n.attributes.end()) << c.name;
      EXPECT_EQ(it->second, *c.hk) << c.name;
    } else {
      EXPECT_EQ(it, n.attributes.end()) << c.name;
    }
  }
}

// The catalogue's formulas take their steps from the run's budget too: with
// it spent, a unit gets its measured counts but no derived field, each
// noted as stopped; `hk` likewise.
TEST(WriteMetrics, TheCatalogueTakesItsStepsFromTheRunsBudget) {
  // A million steps are enough to feed one unit fully with nothing stopped, so the steps used are
  // what one unit costs.
  cel::StepBudget steps(1'000'000);
  StoppedFormulas stopped;
  MetricWriter writer(Budget{&steps, &stopped});
  api::Node fed;
  writer.write(fed, typical());
  EXPECT_TRUE(has(fed, "volume"));
  EXPECT_TRUE(stopped.empty());
  const std::uint64_t per_unit = steps.used();
  EXPECT_GT(per_unit, 0u);

  // With one step the budget runs out before any field is stored, yet the counts, written without
  // CEL, still appear. stopped was empty before this writer ran, so each count of 1 comes from
  // this writer alone.
  cel::StepBudget spent(1);
  MetricWriter starved(Budget{&spent, &stopped});
  api::Node n;
  n.attributes.insert_or_assign("fan_in", I{3});
  n.attributes.insert_or_assign("fan_out", I{2});
  starved.write(n, typical());
  starved.derive(n);
  EXPECT_TRUE(has(n, "sloc"));
  EXPECT_TRUE(has(n, "eta1"));
  for (const char* field : {"cyclomatic", "volume", "effort", "mi", "bugs", "time", "hk"}) {
    EXPECT_FALSE(has(n, field)) << field;
    EXPECT_EQ(stopped.count(field), 1u) << field;
  }
  // Every stop here comes from the step budget, none from the iteration limit.
  for (const auto& [key, count] : stopped) EXPECT_EQ(count.by_iterations, 0u) << key;
}

// 0.0 and NaN both truncate to the integer 0, which erases the key. 2.71891 becomes 2.718, and
// 0.0004 keeps its three significant digits and is added.
TEST(InsertMetric, TruncatesOrRemoves) {
  api::AttrMap m{{"a", I{5}}, {"b", I{5}}, {"c", I{5}}};
  insert_metric(m, "a", 0.0);
  insert_metric(m, "b", std::nan(""));
  insert_metric(m, "c", 2.71891);
  insert_metric(m, "d", 0.0004);
  EXPECT_EQ(m, (api::AttrMap{{"c", 2.718}, {"d", 0.0004}}));
}

}  // namespace
}  // namespace graph::registry
