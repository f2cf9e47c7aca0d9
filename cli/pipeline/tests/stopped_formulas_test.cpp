#include "cli/pipeline/stopped_formulas.hpp"

#include <gtest/gtest.h>

#include <string>

#include "plugin-api/log.hpp"

namespace cli::pipeline {
namespace {

// What a call logs, without the time stamps.
template <class F>
std::string logged(F&& f) {
  api::set_verbosity(api::kVerbose);
  ::testing::internal::CaptureStderr();
  f();
  std::string err = ::testing::internal::GetCapturedStderr();
  api::set_verbosity(api::kSummary);
  std::string out;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = err.find('\n', at);
    const std::size_t text = err.find("] ", at);
    out += err.substr(text + 2, end - text - 1);
    at = end + 1;
  }
  return out;
}

// The metrics a language's per-value budget stopped: the first five named
// with their nodes, the rest counted; nothing without one.
TEST(StoppedFormulaWarnings, ThePerValueBudgetNamesFiveMetricsAndCountsTheRest) {
  const struct {
    graph::registry::StoppedFormulas stopped;
    std::string line;
  } cases[] = {
      {{{"deep", {1, 0}}},
       "⚠ python: the budget of 10000000 comprehension iterations a value may take stopped 1 metric, which has no "
       "value where it was stopped: `deep` on 1 node\n"},
      {{{"a", {2, 5}}, {"b", {0, 3}}, {"c", {3, 0}}},
       "⚠ python: the budget of 10000000 comprehension iterations a value may take stopped 2 metrics, which have no "
       "value where they were stopped: `a` on 2 nodes and `c` on 3 nodes\n"},
      {{{"m1", {1, 0}}, {"m2", {1, 0}}, {"m3", {1, 0}}, {"m4", {1, 0}}, {"m5", {1, 0}}, {"m6", {1, 0}}, {"m7", {1, 0}}},
       "⚠ python: the budget of 10000000 comprehension iterations a value may take stopped 7 metrics, which have no "
       "value where they were stopped: `m1` on 1 node, `m2` on 1 node, `m3` on 1 node, `m4` on 1 node, `m5` "
       "on 1 node and 2 more\n"},
      {{{"b", {0, 3}}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged([&] { warn_stopped_by_iterations("python", c.stopped); }), c.line);
  }
}

// The metrics the memory a value may take stopped: told apart from those
// the iterations stopped, by the same rule.
TEST(StoppedFormulaWarnings, TheMemoryBoundIsNamedApartFromTheIterations) {
  const struct {
    graph::registry::StoppedFormulas stopped;
    std::string line;
  } cases[] = {
      {{{"lists", {0, 0, 3}}},
       "⚠ python: the bound of 268435456 bytes of memory a value may take stopped 1 metric, which has no value "
       "where it was stopped: `lists` on 3 nodes\n"},
      {{{"a", {2, 0, 1}}, {"b", {4, 0, 0}}, {"c", {0, 7, 2}}},
       "⚠ python: the bound of 268435456 bytes of memory a value may take stopped 2 metrics, which have no value "
       "where they were stopped: `a` on 1 node and `c` on 2 nodes\n"},
      {{{"b", {4, 3, 0}}}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged([&] { warn_stopped_by_memory("python", c.stopped); }), c.line);
  }
  EXPECT_EQ(logged([] { warn_stopped_by_iterations("python", {{"lists", {0, 0, 3}}}); }), "");
}

// One warning for the run's budget once spent, naming the metrics that lost
// values to it across the languages, in the order they ran; while steps
// are left, how many the formulas took, at the verbose level.
TEST(StoppedFormulaWarnings, TheRunsBudgetIsNamedOnceWithTheMetricsItStopped) {
  cel::StepBudget steps(1000);
  EXPECT_EQ(logged([&] { warn_run_budget_spent(steps, {}); }), "formulas: 0 of the run's 1000 steps\n");

  StoppedByLanguage stopped = {
      {"python", {{"h1", {0, 1}}, {"h2", {0, 1}}, {"h3", {0, 1}}, {"iter", {1, 0}}}},
      {"go", {{"cyclomatic", {0, 9}}, {"h1", {0, 9}}, {"hk", {0, 9}}}},
  };
  // A budget spent by an evaluation it could not pay for.
  cel::StepBudget few(10);
  cel::Environment env;
  auto program = env.compile("[0,1,2,3,4,5,6,7,8,9].map(a, a)");
  ASSERT_TRUE(program.ok());
  cel::Activation charged(env);
  charged.charge_to(&few);
  EXPECT_FALSE(program->evaluate(charged).ok());
  EXPECT_EQ(logged([&] { warn_run_budget_spent(few, stopped); }),
            "⚠ formula evaluation stopped: the run's formulas took the 10 steps of their budget, so 6 metrics have "
            "no further values: `h1` (python), `h2` (python), `h3` (python), `cyclomatic` (go), `h1` (go) and 1 "
            "more\n");
}

}  // namespace
}  // namespace cli::pipeline
