// Running formulas: numbers only, failures give no value, results feed later
// formulas, the math functions, and a project's metrics written onto a node.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "graph/registry/eval.hpp"
#include "graph/registry/registry.hpp"

namespace graph::registry {
namespace {

using I = std::int64_t;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

MetricDef def(std::string formula, double omit_at = 0.0) {
  MetricDef d;
  d.formula_cel = std::move(formula);
  d.value_type = "float";
  d.omit_at = omit_at;
  return d;
}

// The value one formula gives over the number variables, or nothing.
std::optional<double> value_of(const std::string& formula, const MetricRegistry::Numbers& numbers = {}) {
  auto reg = MetricRegistry::compile({{"m", def(formula)}});
  EXPECT_TRUE(reg) << formula;
  if (!reg) return std::nullopt;
  auto results = reg->eval(reg->node_programs(), numbers, {});
  auto it = results.find("m");
  return it == results.end() ? std::nullopt : std::optional<double>(it->second);
}

TEST(FormulaEval, OnlyFiniteNumbersAreValues) {
  struct Case {
    const char* formula;
    std::optional<double> want;
  };
  const MetricRegistry::Numbers x{{"x", 3.0}, {"nan", kNaN}, {"sloc", 120.0}};
  const Case cases[] = {
      {"1 + 2", 3.0},
      {"sloc * 2.0", 240.0},
      {"sloc * 2", std::nullopt},  // a double times an int: no such operator
      {"sloc > 100.0", std::nullopt},
      {"'text'", std::nullopt},
      {"null", std::nullopt},
      {"[1.0]", std::nullopt},
      {"unbound + 1.0", std::nullopt},
      {"1.0 / 0.0", std::nullopt},
      {"nan", std::nullopt},
      {"18446744073709551615u", 18446744073709551615.0},
      {"log2(8.0)", 3.0},
      {"ln(1.0)", 0.0},
      {"log10(1000.0)", 3.0},
      {"pow(2.0, 10.0)", 1024.0},
      {"pow(x, 2.0)", 9.0},
      {"pow(x, 2)", std::nullopt},  // integer literals are not converted
      {"pow(x)", std::nullopt},
      {"pow(x, 2.0, nope)", 9.0},  // extra arguments are never looked at
      {"sqrt(16.0)", 4.0},
      {"sin(0.0)", 0.0},
      {"cos(0.0)", 1.0},
      {"abs(-2.5)", 2.5},
      {"min2(1.0, 2.0)", 1.0},
      {"max2(1.0, 2.0)", 2.0},
      {"min2(nan, 2.0)", 2.0},
      {"min2(1.0, nan)", 1.0},
      {"max2(1.0, nan)", 1.0},
      {"max2(nan, nan)", std::nullopt},
      {"ln(0.0)", std::nullopt},
      {"log2(0.0)", std::nullopt},
      {"sqrt(-1.0)", std::nullopt},
      {"171.0 - 5.2 * ln(0.0)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.formula, x), c.want) << c.formula;
  auto zero = value_of("abs(-0.0)");
  ASSERT_TRUE(zero);
  EXPECT_FALSE(std::signbit(*zero));
}

TEST(FormulaEval, ResultsFeedLaterFormulasAndFailuresAreSkipped) {
  auto reg = MetricRegistry::compile({
      {"a", def("nope + 1.0")},   // fails: `a` keeps the bound variable
      {"b", def("a * 2.0")},      // reads the variable a = 5
      {"c", def("b + 1.0")},      // reads b's result
      {"d", def("missing * 2.0")},
      {"e", def("d + 1.0")},      // d gave nothing and is no variable
      {"f", def("n == 'x' ? 1.0 : 0.0")},
  });
  ASSERT_TRUE(reg) << reg.error().message();
  auto results = reg->eval(reg->node_programs(), {{"a", 5.0}, {"n", 1.0}}, {{"n", "x"}});
  EXPECT_EQ(results, (MetricRegistry::Results{{"b", 10.0}, {"c", 11.0}, {"f", 1.0}}));
}

// A node with a few attributes of each kind.
api::Node sample_node() {
  api::Node n;
  n.id = "{target}/src/lib.rs";
  n.kind = "file";
  n.attributes = {{"sloc", I{10}},     {"ratio", 0.5},  {"lang", std::string("rs")},
                  {"external", true},  {"name", std::string("ignored")}, {"old", I{7}}};
  return n;
}

TEST(EvalNodeMetrics, WritesTruncatedValuesAndLeavesFailuresAlone) {
  struct Case {
    const char* formula;
    double omit_at;
    std::optional<api::AttrValue> want;  // nothing: the key is absent afterwards
  };
  const Case cases[] = {
      {"sloc * 2.0", 0.0, I{20}},
      {"sloc * 2", 0.0, std::nullopt},
      {"sloc * ratio / 3.0", 0.0, 1.666},
      {"lang == 'rs' ? 5.0 : 0.0", 0.0, I{5}},
      {"external ? 1.0 : 2.0", 0.0, std::nullopt},  // a boolean is no variable
      {"path == 'src/lib.rs' && name == 'lib.rs' && stem == 'lib' && ext == 'rs' && dir == 'src' ? 7.0 : 0.0",
       0.0, I{7}},
      {"1.0", 1.0, std::nullopt},     // at the floor: not stored
      {"1.0004", 1.0, std::nullopt},  // cut to the integer 1, the floor
      {"1.5", 1.0, 1.5},
      {"0.0", 0.0, std::nullopt},
      {"0.0004", 0.0, 0.0004},
  };
  for (const Case& c : cases) {
    api::Node n = sample_node();
    MetricDefs defs{{"m", def(c.formula, c.omit_at)}};
    auto reg = MetricRegistry::compile(defs);
    ASSERT_TRUE(reg) << c.formula;
    eval_node_metrics(n, defs, *reg);
    auto it = n.attributes.find("m");
    if (c.want) {
      ASSERT_NE(it, n.attributes.end()) << c.formula;
      EXPECT_EQ(it->second, *c.want) << c.formula;
    } else {
      EXPECT_EQ(it, n.attributes.end()) << c.formula;
    }
    EXPECT_EQ(n.attributes.size(), sample_node().attributes.size() + (c.want ? 1 : 0)) << c.formula;
  }
}

TEST(EvalNodeMetrics, AFailingFormulaKeepsAnEarlierValueAndAFloorValueRemovesIt) {
  MetricDefs defs{{"old", def("missing + 1.0")}, {"sloc", def("sloc * 0.0")}};
  auto reg = MetricRegistry::compile(defs);
  ASSERT_TRUE(reg);
  api::Node n = sample_node();
  eval_node_metrics(n, defs, *reg);
  EXPECT_EQ(n.attributes.at("old"), api::AttrValue(I{7}));
  EXPECT_FALSE(n.attributes.contains("sloc"));  // reads itself, gives 0: at the floor
}

TEST(EvalNodeMetrics, OneEvaluatorServesManyNodesWithoutLeakingBindings) {
  MetricDefs defs{{"double_sloc", def("sloc * 2.0")}, {"len", def("double(size(stem))")}};
  auto reg = MetricRegistry::compile(defs);
  ASSERT_TRUE(reg);
  NodeMetricEvaluator eval(defs, *reg);
  api::Node a = sample_node();
  api::Node b;
  b.id = "README";
  b.kind = "file";
  eval.eval(a);
  eval.eval(b);
  EXPECT_EQ(a.attributes.at("double_sloc"), api::AttrValue(I{20}));
  EXPECT_EQ(a.attributes.at("len"), api::AttrValue(I{3}));
  EXPECT_FALSE(b.attributes.contains("double_sloc"));  // no sloc on b
  EXPECT_EQ(b.attributes.at("len"), api::AttrValue(I{6}));
}

// A formula a budget stops gives no value, as one that fails, and is noted
// with the budget that stopped it, once for each evaluation; the other
// formulas of the node still give theirs while the run's steps last. Once
// they are spent nothing more is evaluated, on this node or the next.
TEST(EvalNodeMetrics, FormulasABudgetStopsAreNotedByBudget) {
  const std::string ten = "[0,1,2,3,4,5,6,7,8,9]";
  MetricDefs defs{{"deep", def(ten + ".all(a, " + ten + ".all(b, " + ten + ".all(c, a + b + c >= 0)))")},
                  {"plain", def("sloc * 2.0")}};
  auto reg = MetricRegistry::compile(defs);
  ASSERT_TRUE(reg);
  cel::Environment env = reg->environment();  // the registry's own tables
  env.set_iteration_limit(500);

  cel::StepBudget steps(kRunFormulaSteps);
  StoppedFormulas stopped;
  NodeMetricEvaluator evaluator(defs, *reg, Budget{&steps, &stopped});
  api::Node a = sample_node();
  api::Node b = sample_node();
  evaluator.eval(a);
  evaluator.eval(b);
  EXPECT_FALSE(a.attributes.contains("deep"));
  EXPECT_EQ(a.attributes.at("plain"), api::AttrValue(I{20}));
  EXPECT_EQ(stopped, (StoppedFormulas{{"deep", {2, 0}}}));
  EXPECT_GT(steps.used(), 0u);
  EXPECT_FALSE(steps.spent());

  cel::StepBudget few(steps.used() / 4);
  StoppedFormulas by_steps;
  NodeMetricEvaluator starved(defs, *reg, Budget{&few, &by_steps});
  api::Node c = sample_node();
  starved.eval(c);
  starved.eval(c);
  EXPECT_TRUE(few.spent());
  EXPECT_FALSE(c.attributes.contains("plain"));  // evaluated after `deep` spent the steps
  EXPECT_EQ(by_steps, (StoppedFormulas{{"deep", {0, 2}}, {"plain", {0, 2}}}));
}

}  // namespace
}  // namespace graph::registry
