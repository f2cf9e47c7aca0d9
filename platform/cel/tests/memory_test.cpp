// What an evaluation builds is counted against the memory its environment
// allows and charged in steps; literal patterns take their compile's steps
// from the budget a compile is given, before RE2 runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cel/cel.hpp"
#include "platform/cel/regex.hpp"

namespace cel {
namespace {

// Lists (or texts) of four joined from the one above, `levels` deep in
// maps, from `seed`: 4^levels times the seed in the deepest.
std::string joined_levels(std::string_view seed, int levels) {
  std::string body = "size(v" + std::to_string(levels) + ")";
  for (int k = levels; k > 1; --k) {
    const std::string v = "v" + std::to_string(k - 1);
    body = "[" + v + "+" + v + "+" + v + "+" + v + "].map(v" + std::to_string(k) + ", " + body + ")";
  }
  return "[" + std::string(seed) + "].map(v1, " + body + ")";
}

class MemoryBoundTest : public ::testing::Test {
 protected:
  MemoryBoundTest() : act_(env_) {
    env_.set_memory_limit(1 << 20);
    std::vector<Value> items(1'000, Value::from_string("s"));
    act_.set(env_.declare("L"), Value::from_list(std::move(items)));
    act_.set(env_.declare("text"), Value::from_string(std::string(1'000, 'a')));
  }

  std::string run(std::string_view text) {
    auto program = env_.compile(text);
    if (!program) return "compile error: " + program.error().message();
    auto result = program->evaluate(act_);
    if (!result) return "error: " + result.error().message();
    return debug_string(*result);
  }

  Environment env_;
  Activation act_;
};

// Each shape builds more than a megabyte in all (lists whose elements are
// whole values, texts and lists joined, a list or map for each item); each
// that shares what it reads, or builds little at a time, runs to its end
// under the same bound. A stopped evaluation says so, and the next one
// counts afresh.
TEST_F(MemoryBoundTest, WhatAnEvaluationBuildsIsBounded) {
  const std::string stopped =
      "error: evaluation stopped: the values it built passed the 1048576 bytes of memory an evaluation may take";
  const struct {
    std::string text;
    std::string result;
  } cases[] = {
      {joined_levels("[1,2,3,4]", 8), stopped},
      {joined_levels("text", 6), stopped},
      {"L.map(a, L + [1]).size()", stopped},
      {"L.map(a, L.map(b, [a, b])).size()", stopped},
      {"L.map(a, L.map(b, {b: a})).size()", stopped},
      {"L.map(a, bytes(text) + bytes(text)).size()", stopped},
      {"L.filter(a, true).map(a, a + a).size() + L.map(a, text + a).size()", stopped},
      // Shared, not built: the list of L's items, a slot each.
      {joined_levels("[1,2,3,4]", 5), "[[[[[1024]]]]]"},
      {joined_levels("text", 4), "[[[[64000]]]]"},
      {"L.map(a, L).size()", "1000"},
      {"L.exists(a, a + 'x' == 'zz')", "false"},
      {"size(text + text)", "2000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text), c.result) << c.text;
    EXPECT_EQ(act_.stopped(), c.result == stopped ? Stop::kMemory : Stop::kNone) << c.text;
  }
  EXPECT_EQ(env_.memory_limit(), 1u << 20);
  EXPECT_EQ(Environment().memory_limit(), kDefaultMemoryLimit);
}

// What is built is charged in steps as well, a step for each four bytes,
// on top of the step for each element or byte it reads; what is shared is
// not.
TEST_F(MemoryBoundTest, WhatIsBuiltIsChargedInSteps) {
  const auto steps = [&](std::string_view text) {
    StepBudget budget(1'000'000'000);
    act_.charge_to(&budget);
    run(text);
    act_.charge_to(nullptr);
    return budget.used();
  };
  const uint64_t joined = steps("size(L + L)");
  const uint64_t shared = steps("size(L.map(a, L))");
  EXPECT_GE(joined, 2'000u + 2'000u * sizeof(Value) / 4);
  EXPECT_LT(shared, 1'000u * 20);  // the body of each iteration and a slot
  EXPECT_GE(steps("size(text + text)"), 2'000u + 2'000u / 4);
  // Arithmetic builds nothing: its steps are those of its program.
  EXPECT_EQ(steps("1.0 + 2.0 * 3.0"), steps("1.0 + 2.0 * 4.0"));
  EXPECT_LT(steps("1.0 + 2.0 * 3.0"), 10u);
}

class PatternCompileTest : public ::testing::Test {
 protected:
  static uint64_t compile_steps(std::string_view pattern) {
    return detail::pattern_compile_steps(detail::compile_pattern(pattern), pattern);
  }

  Environment env_;
};

// A compile given a budget takes what each literal pattern's compile costs
// from it, its greatest cost first: a pattern it cannot pay for is not
// compiled, the budget is spent (so every evaluation charged to it stops),
// and an evaluation charged to another budget compiles it and pays.
TEST_F(PatternCompileTest, LiteralPatternsAreChargedBeforeTheyCompile) {
  const std::string text = "'b1'.matches('a1|b1') && 'b2'.matches('a2|b2')";
  const uint64_t first = compile_steps("a1|b1");
  const uint64_t second = compile_steps("a2|b2");
  ASSERT_LT(second, detail::pattern_compile_reserve("a2|b2"));

  StepBudget ample(1'000'000'000);
  auto program = env_.compile(text, &ample);
  ASSERT_TRUE(program) << program.error().message();
  EXPECT_EQ(ample.used(), first + second);
  Activation act(env_);
  act.charge_to(&ample);
  const uint64_t before = ample.used();
  auto result = program->evaluate(act);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_TRUE(result->as_bool());
  EXPECT_LT(ample.used() - before, 100u);  // compiled already: the program's steps alone

  // Enough for the first and not for the greatest cost of the second.
  StepBudget short_of_one(first + detail::pattern_compile_reserve("a2|b2") - 1);
  auto partly = env_.compile(text, &short_of_one);
  ASSERT_TRUE(partly);
  EXPECT_TRUE(short_of_one.spent());
  act.charge_to(&short_of_one);
  auto stopped = partly->evaluate(act);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(),
            "evaluation stopped: its budget of " + std::to_string(short_of_one.limit()) + " steps is spent");
  EXPECT_EQ(act.stopped(), Stop::kSteps);

  StepBudget later(1'000'000'000);
  act.charge_to(&later);
  result = partly->evaluate(act);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_TRUE(result->as_bool());
  EXPECT_GE(later.used(), second);
  EXPECT_LT(later.used(), first + second);

  // A budget too small for any: nothing is compiled, all of it is spent.
  StepBudget none(1'000);
  ASSERT_TRUE(env_.compile(text, &none));
  EXPECT_TRUE(none.spent());
  EXPECT_EQ(none.used(), none.limit());

  // No budget: compiled as written, nothing charged.
  ASSERT_TRUE(env_.compile(text));
}

// A literal pattern too large is an error of the text with a budget too,
// its refusal charged; a pattern given by value is charged at its greatest
// before it compiles; the memory the patterns compiled for a budget hold
// together is bounded, and passing it spends the budget.
TEST_F(PatternCompileTest, RefusalsValuesAndMemoryAreCharged) {
  StepBudget budget(1'000'000'000);
  auto large = env_.compile(R"('a'.matches(r"(?i)(\pL|\pN|\pS|\pP){1000}"))", &budget);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().message(),
            "regular expression of `matches`: pattern too large: its program passes the 1048576 bytes it may take");
  EXPECT_GE(budget.used(), 5'000'000u);

  const Slot pattern = env_.declare("pattern");
  auto by_value = env_.compile("'ab'.matches(pattern)");
  ASSERT_TRUE(by_value);
  Activation act(env_);
  act.set(pattern, Value::from_string("a+b"));
  StepBudget small(detail::pattern_compile_reserve("a+b") - 1);
  act.charge_to(&small);
  EXPECT_FALSE(by_value->evaluate(act));
  EXPECT_EQ(act.stopped(), Stop::kSteps);
  EXPECT_EQ(small.used(), small.limit());

  StepBudget little_memory(1'000'000'000, 1'000);
  EXPECT_TRUE(env_.compile("'ab'.matches('a+b')", &little_memory));
  EXPECT_TRUE(little_memory.spent());
  StepBudget some_memory(1'000'000'000, 10'000);
  EXPECT_TRUE(env_.compile("'ab'.matches('a+b')", &some_memory));
  EXPECT_FALSE(some_memory.spent());
}

}  // namespace
}  // namespace cel
