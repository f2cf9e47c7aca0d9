// Host functions and the environment/activation contract that the metric
// engine builds on: lazy arguments, argument errors, replacement, per
// activation overrides, slots, and the names a program reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/cel/cel.hpp"

namespace cel {
namespace {

error::Result<Value> pow_fn(HostArgs& a) {
  auto x = a.number();
  if (!x) return std::move(x).error();
  auto y = a.number();
  if (!y) return std::move(y).error();
  return Value::from_double(std::pow(*x, *y));
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    env_.define("pow", pow_fn);
    // Counts how often it runs, to show which arguments were evaluated.
    env_.define("tick", [this](HostArgs&) -> error::Result<Value> {
      ++ticks_;
      return Value::from_double(1.0);
    });
    x_ = env_.declare("x");
  }

  std::string eval(std::string_view text, const Activation& act) {
    auto program = env_.compile(text);
    if (!program) return "compile error: " + program.error().message();
    auto result = program->evaluate(act);
    if (!result) return "error: " + result.error().message();
    return debug_string(*result);
  }

  Environment env_;
  Slot x_;
  int ticks_ = 0;
};

TEST_F(HostTest, ArgumentsAreCheckedAsTheFunctionAsksForThem) {
  Activation act(env_);
  act.set(x_, Value::from_double(3.0));
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"pow(x, 2.0)", "9.0"},
      {"pow(x, 2)", "error: function 'pow' argument 2 must be a double, not int"},
      {"pow(x)", "error: function 'pow' is missing argument 2 (called with 1)"},
      {"pow(nope, 2.0)", "error: unbound variable 'nope'"},
      {"pow(x, 2.0, nope)", "9.0"},  // extra arguments are never evaluated
      {"pow(x, 2) > 1.0 || true", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.text, act), c.expected) << c.text;
}

TEST_F(HostTest, ArgumentsNotAskedForAreNotEvaluated) {
  env_.define("first", [](HostArgs& a) -> error::Result<Value> {
    auto v = a.number();
    if (!v) return std::move(v).error();
    return Value::from_double(*v);
  });
  Activation act(env_);
  EXPECT_EQ(eval("first(tick(), tick(), tick())", act), "1.0");
  EXPECT_EQ(ticks_, 1);
}

TEST_F(HostTest, ALaterDefinitionReplacesTheEarlierOneForCompiledPrograms) {
  auto program = env_.compile("f(2.0)");
  ASSERT_TRUE(program);
  Activation act(env_);
  EXPECT_EQ(program->evaluate(act).error().message(), "unbound function 'f'");
  env_.define("f", [](HostArgs&) -> error::Result<Value> { return Value::from_double(1.0); });
  EXPECT_EQ(program->evaluate(act)->as_double(), 1.0);
  env_.define("f", [](HostArgs& a) -> error::Result<Value> {
    auto v = a.number();
    if (!v) return std::move(v).error();
    return Value::from_bool(*v > 1.0);
  });
  EXPECT_TRUE(program->evaluate(act)->as_bool());
}

TEST_F(HostTest, HostErrorsAndExceptionsBecomeEvaluationErrors) {
  env_.define("fails", [](HostArgs&) -> error::Result<Value> { return error::Error("no data"); });
  env_.define("throws", [](HostArgs&) -> error::Result<Value> { throw std::runtime_error("boom"); });
  Activation act(env_);
  EXPECT_EQ(eval("fails()", act), "error: no data");
  EXPECT_EQ(eval("fails() || true", act), "true");
  EXPECT_EQ(eval("throws()", act), "error: function 'throws' failed: boom");
}

TEST_F(HostTest, TextArgumentsAndActivationOverrides) {
  env_.define("depends_on", [](HostArgs& a) -> error::Result<Value> {
    auto t = a.text();
    if (!t) return std::move(t).error();
    return Value::from_bool(false);
  });
  auto program = env_.compile("depends_on('serde')");
  ASSERT_TRUE(program);
  Activation act(env_);
  EXPECT_FALSE(program->evaluate(act)->as_bool());
  std::string seen;
  act.define("depends_on", [&seen](HostArgs& a) -> error::Result<Value> {
    auto t = a.text();
    if (!t) return std::move(t).error();
    seen = std::string(*t);
    return Value::from_bool(true);
  });
  EXPECT_TRUE(program->evaluate(act)->as_bool());
  EXPECT_EQ(seen, "serde");
  act.clear();
  EXPECT_FALSE(program->evaluate(act)->as_bool());
  EXPECT_EQ(eval("depends_on(1.0)", act),
            "error: function 'depends_on' argument 1 must be a string, not double");
}

TEST_F(HostTest, ProgramsListTheVariablesAndFunctionsTheyRead) {
  auto program = env_.compile(
      "eta2 > 0.0 ? pow(effort, 2.0 / 3.0) / 3000.0 : [1].exists(x, x > 0) && size(path) > 0");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->variables(), (std::vector<std::string>{"effort", "eta2", "path"}));
  EXPECT_EQ(program->functions(), (std::vector<std::string>{"pow"}));
  // Names first read by a compiled text are declared, so they can be bound.
  ASSERT_TRUE(env_.find("effort").has_value());
}

TEST_F(HostTest, ActivationSlotsAreBoundUnboundAndRebound) {
  auto program = env_.compile("x + 1.0");
  ASSERT_TRUE(program);
  Activation act(env_);
  EXPECT_EQ(program->evaluate(act).error().message(), "unbound variable 'x'");
  act.set(x_, Value::from_double(1.0));
  EXPECT_EQ(program->evaluate(act)->as_double(), 2.0);
  act.set(x_, Value::from_double(5.0));
  EXPECT_EQ(program->evaluate(act)->as_double(), 6.0);
  act.unset(x_);
  EXPECT_FALSE(program->evaluate(act));
  // A slot declared after the activation was made can still be bound.
  Slot late = env_.declare("late");
  auto reads_late = env_.compile("late");
  act.set(late, Value::from_int(4));
  EXPECT_EQ(reads_late->evaluate(act)->as_int(), 4);

  EXPECT_EQ(Program().evaluate(act).error().message(), "empty program");
  Environment other;
  Activation foreign(other);
  EXPECT_EQ(program->evaluate(foreign).error().message(),
            "the activation belongs to another environment");
}

TEST_F(HostTest, AHostFunctionMayEvaluateAnotherProgramWithTheSameActivation) {
  auto inner = env_.compile("[1, 2, 3].map(v, v * 2)");
  ASSERT_TRUE(inner);
  Activation act(env_);
  env_.define("nested", [&](HostArgs&) -> error::Result<Value> {
    auto r = inner->evaluate(act);
    if (!r) return std::move(r).error();
    return Value::from_double(static_cast<double>(r->items().size()));
  });
  EXPECT_EQ(eval("[10].map(a, nested())", act), "[3.0]");
}

TEST_F(HostTest, IterationLimitStopsRunawayComprehensions) {
  env_.set_iteration_limit(1000);
  Activation act(env_);
  EXPECT_EQ(eval("[0,1,2,3,4,5,6,7,8,9].all(a, [0,1,2,3,4,5,6,7,8,9].all(b, true))", act), "true");
  EXPECT_EQ(eval("[0,1,2,3,4,5,6,7,8,9].all(a, [0,1,2,3,4,5,6,7,8,9].all(b, "
                 "[0,1,2,3,4,5,6,7,8,9].all(c, true)))",
                 act),
            "error: evaluation stopped after 1000 comprehension iterations");
  // The activation is usable again afterwards.
  EXPECT_EQ(eval("[1].map(a, a)", act), "[1]");
}

// Why an evaluation stopped: the iteration limit, or nothing when it ran to
// its end, be its value an error or not.
TEST_F(HostTest, AnEvaluationTellsWhetherALimitStoppedIt) {
  env_.set_iteration_limit(100);
  Activation act(env_);
  const struct {
    const char* text;
    Stop stop;
  } cases[] = {
      {"[0,1,2,3,4,5,6,7,8,9].all(a, [0,1,2,3,4,5,6,7,8,9].all(b, [0,1].all(c, true)))", Stop::kIterations},
      {"[0,1,2].all(a, true)", Stop::kNone},
      {"unbound + 1.0", Stop::kNone},
      {"1 / 0", Stop::kNone},
  };
  for (const auto& c : cases) {
    eval(c.text, act);
    EXPECT_EQ(act.stopped(), c.stop) << c.text;
  }
}

// Evaluations charged to one budget of steps share it: each takes the
// length of its program, each comprehension iteration its body's, work on a
// string, list or map its size more, so the steps follow the work done. A
// budget spent stops the evaluation that passed it and every one after it,
// however cheap (the same on every run: nothing is timed), while an
// activation charged to no budget runs on.
TEST_F(HostTest, AStepBudgetBoundsTheWorkOfManyEvaluations) {
  Activation act(env_);
  act.set(x_, Value::from_double(2.0));
  act.set(env_.declare("long_text"), Value::from_string(std::string(10'000, 'a')));
  StepBudget wide(1'000'000'000);
  act.charge_to(&wide);
  const auto steps = [&](std::string_view text) {
    const uint64_t before = wide.used();
    eval(text, act);
    return wide.used() - before;
  };
  const uint64_t sum = steps("x + 1.0");
  EXPECT_GT(sum, 0u);
  EXPECT_EQ(steps("x + 1.0"), sum);  // counted, not timed
  const std::string hundred = "[0,1,2,3,4,5,6,7,8,9].map(a, [0,1,2,3,4,5,6,7,8,9].map(b, a + b))";
  EXPECT_GE(steps(hundred), 100u);
  EXPECT_GE(steps("long_text == 'b'"), 10'000u);
  EXPECT_GE(steps("[0,1,2,3,4,5,6,7,8,9].map(a, 'ab'.matches(string(a) + 'c')).size()"), 10 * 100u);
  EXPECT_EQ(act.stopped(), Stop::kNone);
  EXPECT_FALSE(wide.spent());

  StepBudget narrow(4 * sum);
  act.charge_to(&narrow);
  EXPECT_EQ(eval("x + 1.0", act), "3.0");
  EXPECT_EQ(eval(hundred, act), "error: evaluation stopped: its budget of " + std::to_string(4 * sum) +
                                    " steps is spent");
  EXPECT_EQ(act.stopped(), Stop::kSteps);
  EXPECT_TRUE(narrow.spent());
  EXPECT_EQ(eval("1.0", act), "error: evaluation stopped: its budget of " + std::to_string(4 * sum) +
                                  " steps is spent");
  EXPECT_EQ(act.stopped(), Stop::kSteps);

  Activation free(env_);
  EXPECT_EQ(eval(hundred, free).substr(0, 7), "[[0, 1,");
  EXPECT_EQ(free.stopped(), Stop::kNone);
}

// A host function's own work counts when it says so, and an evaluation it
// runs itself takes its steps from the same budget.
TEST_F(HostTest, HostFunctionsTakeTheirStepsFromTheSameBudget) {
  auto inner = env_.compile("[0,1,2,3,4,5,6,7,8,9].map(v, v * 2)");
  ASSERT_TRUE(inner);
  Activation act(env_);
  env_.define("nested", [&](HostArgs&) -> error::Result<Value> {
    auto r = inner->evaluate(act);
    if (!r) return std::move(r).error();
    return Value::from_double(1.0);
  });
  env_.define("costly", [](HostArgs& a) -> error::Result<Value> {
    a.charge(1'000);
    return Value::from_double(1.0);
  });
  StepBudget budget(1'000'000);
  act.charge_to(&budget);
  eval("nested()", act);
  const uint64_t nested = budget.used();
  eval("1.0", act);
  EXPECT_GT(nested, 2 * (budget.used() - nested));  // more than a call alone

  StepBudget small(500);
  act.charge_to(&small);
  EXPECT_EQ(eval("costly()", act), "error: evaluation stopped: its budget of 500 steps is spent");
  EXPECT_EQ(act.stopped(), Stop::kSteps);
  EXPECT_EQ(eval("nested()", act), "error: evaluation stopped: its budget of 500 steps is spent");
}

// Work whose cost grows faster than the bytes of its operands is charged
// by what it may cost: a regular expression by the size of the program RE2
// builds (compiled) and that size times the text (matched), a pattern too
// large for RE2's memory as the costliest refusal, a comparison of lists by
// every element it reaches through shared items, a map by its keys' bytes,
// a time zone by the file it reads.
TEST_F(HostTest, CostlyWorkIsChargedByWhatItMayCost) {
  Activation act(env_);
  act.set(x_, Value::from_double(2.0));
  act.set(env_.declare("long_text"), Value::from_string(std::string(3'000, 'a')));
  std::vector<Value> items(1'000, Value::from_string("s"));
  act.set(env_.declare("L"), Value::from_list(std::move(items)));
  struct Case {
    std::string_view text;
    std::string_view result;  // its start
    uint64_t at_least;
  };
  const Case cases[] = {
      {R"(long_text.matches(r"(?s).{1000}q"))", "false", 7'000 * 3'000},
      {R"('a'.matches(r"(?s).{1000}q" + string(x)))", "false", 200 * 7'000},
      {R"('a'.matches(r"(?i)(\pL|\pN|\pS|\pP){1000}" + string(x)))",
       "error: invalid regular expression \"(?i)(\\\\pL|\\\\pN|\\\\pS|\\\\pP){1000}2\": pattern too large: its program "
       "passes the 1048576 bytes it may take",
       5'000'000},
      {"L.map(a, L) == L.map(a, L)", "true", 1'000 * 1'000},
      {"L.map(a, L) != L.map(a, L + [])", "false", 1'000 * 1'000},
      {"{long_text: 1}.size()", "1", 3'000},
      {"timestamp(int(x)).getHours('Europe/Paris')", "1", 10'000},
      // A list that shares its items is named, not written out, in an error.
      {"{'a': 1}[L.map(a, L)]", "error: no such key: list", 1'000},
      {"L[L.map(a, L)]", "error: invalid_argument: list index must be an integer, got list", 1'000},
  };
  for (const Case& c : cases) {
    StepBudget budget(1'000'000'000);
    act.charge_to(&budget);
    EXPECT_EQ(eval(c.text, act).substr(0, c.result.size()), c.result) << c.text;
    EXPECT_GE(budget.used(), c.at_least) << c.text;
    EXPECT_EQ(act.stopped(), Stop::kNone) << c.text;
  }

  // A comparison stops inside the lists when the steps run out.
  StepBudget small(100'000);
  act.charge_to(&small);
  EXPECT_EQ(eval("L.map(a, L) == L.map(a, L)", act), "error: evaluation stopped: its budget of 100000 steps is spent");
  EXPECT_EQ(act.stopped(), Stop::kSteps);

  // A literal pattern too large is an error of the text.
  EXPECT_EQ(eval(R"('a'.matches(r"(?i)(\pL|\pN|\pS|\pP){1000}"))", act),
            "compile error: regular expression of `matches`: pattern too large: its program passes the 1048576 "
            "bytes it may take");
}

// contains searches in time linear in both texts, with CEL's results.
TEST_F(HostTest, ContainsFindsAPartAnywhere) {
  Activation act(env_);
  act.set(env_.declare("long_text"), Value::from_string(std::string(100'000, 'a')));
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"'abc'.contains('')", "true"},          {"''.contains('')", "true"},
      {"'abc'.contains('bc')", "true"},        {"'ab'.contains('abc')", "false"},
      {"long_text.contains(long_text)", "true"}, {"long_text.contains(long_text + 'b')", "false"},
      {"(long_text + 'b').contains(long_text.substring(0) + 'b')", "error"},
      {"(long_text + 'b' + long_text).contains('ab' + long_text)", "true"},
  };
  for (const auto& [text, result] : cases) EXPECT_EQ(eval(text, act).substr(0, result.size()), result) << text;
}

}  // namespace
}  // namespace cel

namespace cel {
namespace {

// A check-rule predicate: an int attribute against a double that a host
// function computes; NaN (no population) makes every comparison false.
TEST(CheckPredicateTest, IntAttributesCompareWithHostDoubles) {
  Environment env;
  env.define("agg", [](HostArgs& a) -> error::Result<Value> {
    auto metric = a.text();
    if (!metric) return std::move(metric).error();
    return Value::from_double(*metric == "sloc" ? 100.0 : std::nan(""));
  });
  Slot sloc = env.declare("sloc");
  Slot path = env.declare("path");
  auto big = env.compile("sloc > agg('sloc', 'p90', 'all') && path.startsWith('src/')");
  auto unknown = env.compile("sloc > agg('nope', 'avg', 'all') || sloc <= agg('nope', 'avg', 'all')");
  auto absent = env.compile("fan_in == 0");
  ASSERT_TRUE(big && unknown && absent);
  Activation act(env);
  act.set(sloc, Value::from_int(120));
  act.set(path, Value::from_string("src/main.rs"));
  EXPECT_TRUE(big->evaluate(act)->as_bool());
  EXPECT_FALSE(unknown->evaluate(act)->as_bool());
  EXPECT_FALSE(absent->evaluate(act));  // an attribute the node lacks: no hit
  act.set(sloc, Value::from_int(80));
  EXPECT_FALSE(big->evaluate(act)->as_bool());
}

}  // namespace
}  // namespace cel
