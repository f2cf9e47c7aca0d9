// The bounds of formula evaluation. Each value a formula computes may run at
// most the CEL environment's comprehension iterations (ten million) and
// build values of at most its memory limit (256 MiB, counted as they are
// built); all the formulas of one run, every metric on every node of every
// language, the catalogue's included, share one budget of evaluation steps
// besides, which their literal patterns' compiles take from too. All are
// counts, never times, so a run stops at the same place on every machine
// and its output stays the same. A formula a budget stops gives no value,
// like one that fails, and is noted, so that the run can tell which metrics
// lost values to which budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/cel/cel.hpp"

namespace graph::registry {

// The steps of a run's formula evaluation. The built-in catalogue takes some
// 110 a measured unit (a file or function): 1.6 million for the Python
// standard library, functions level on, 0.16% of the budget. A formula that
// runs the iterations a value may take, a few operations each, takes 40 to
// 120 million. Every costly shape of formula bench_formula_budget measures
// (patterns, searches, shared lists, maps, agg, time zones) spends the
// budget in at most about 15 seconds of processor time.
inline constexpr std::uint64_t kRunFormulaSteps = 1'000'000'000;

// How many evaluations of one metric's formula each budget stopped.
struct StoppedCount {
  std::size_t by_iterations = 0;  // the per-value budget
  std::size_t by_steps = 0;       // the run's budget
  std::size_t by_memory = 0;      // the memory a value's evaluation may take

  friend bool operator==(const StoppedCount&, const StoppedCount&) = default;
};
// Metric key → its stopped evaluations, in byte order of keys.
using StoppedFormulas = std::map<std::string, StoppedCount, std::less<>>;

// Where evaluations take their steps and note what a budget stopped; either
// may be absent (no run budget, nothing noted).
struct Budget {
  cel::StepBudget* steps = nullptr;
  StoppedFormulas* stopped = nullptr;

  // Notes that `key`'s evaluation was stopped for `why` (kNone: nothing).
  void note(std::string_view key, cel::Stop why) const;
};

}  // namespace graph::registry
