// The statistics block of a level: plain means and graph formulas.
#include "graph/stats/level_stats.hpp"

#include <gtest/gtest.h>

namespace graph::stats {
namespace {

using I = std::int64_t;

api::Node node(const char* kind, api::AttrMap attrs) {
  api::Node n;
  n.kind = kind;
  n.attributes = std::move(attrs);
  return n;
}

// The "external" text attribute does not make its node external, but that node's sloc is a string
// and its neg is negative, so neither is counted.
TEST(MeanStats, PositiveFiniteValuesOfInternalNodes) {
  const std::vector<api::Node> nodes = {
      node("file", {{"mi", I{80}}, {"sloc", I{10}}}),
      node("file", {{"mi", I{-5}}, {"sloc", 0.0}}),
      node("file", {{"mi", 40.0}, {"sloc", I{21}}}),
      node("external", {{"sloc", I{1000}}}),
      node("file", {{"sloc", I{1000}}, {"external", true}}),
      node("file", {{"sloc", std::string("12")}, {"external", std::string("true")}, {"neg", I{-3}}}),
  };
  const std::vector<std::string> keys = {"mi", "sloc", "neg", "absent"};
  // mi averages 80 and 40 to 60 after dropping −5. sloc averages 10 and 21 to 15.5. neg and absent
  // have no positive values and are omitted.
  EXPECT_EQ(mean_stats(nodes, keys), (api::AttrMap{{"mi", I{60}}, {"sloc", 15.5}}));
  EXPECT_EQ(positive_values(nodes, "sloc"), (std::vector<double>{10, 21}));
}

// Builds a float metric of graph scope with the given formula.
registry::MetricDef graph_def(const char* formula) {
  registry::MetricDef d;
  d.formula_cel = formula;
  d.scope = registry::Scope::Graph;
  d.value_type = "float";
  return d;
}

TEST(EvalStats, GraphFormulasOverPopulations) {
  // The empty third map makes the "all" mean (10 + 40 + 0) / 3.
  std::vector<ValueMap> maps = {{{"sloc", 10}}, {{"sloc", 40}}, {}};
  const std::vector<std::string> keys = {"sloc"};
  Populations pops = collect_populations(maps, keys, {});
  // "twice" reads "spread", an earlier result bound as a variable.
  auto reg = registry::MetricRegistry::compile({
      {"spread", graph_def("agg('sloc', 'max', 'not_empty') - agg('sloc', 'min', 'not_empty')")},
      {"twice", graph_def("spread * 2.0")},
      {"sloc_all_avg", graph_def("agg('sloc', 'avg', 'all')")},
      {"none", graph_def("agg('sloc', 'top0', 'all')")},
      {"typo", graph_def("agg('slco', 'avg', 'all')")},
      {"wrong", graph_def("agg('sloc', 1.0, 'all')")},
      {"node_vars", graph_def("sloc * 1.0")},  // no node variables here
  });
  ASSERT_TRUE(reg) << reg.error().message();
  // The NaN, error and unknown-variable formulas ("none", "typo", "wrong", "node_vars") produce no
  // entries.
  EXPECT_EQ(eval_stats(*reg, pops),
            (std::map<std::string, double>{{"sloc_all_avg", 50.0 / 3.0}, {"spread", 30.0}, {"twice", 60.0}}));
}

}  // namespace
}  // namespace graph::stats
