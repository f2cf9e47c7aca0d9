// What a run says of the metric formulas a budget stopped (see
// graph/registry/budget.hpp): a metric that lost values to a budget is told
// as stopped by that budget, never as one whose formula reads nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/registry/budget.hpp"
#include "platform/cel/cel.hpp"

namespace cli::pipeline {

// At most one warning for a language: the metrics whose formula ran out of
// the comprehension iterations a value may take on some node, the first five
// named with the number of nodes, the rest counted.
void warn_stopped_by_iterations(std::string_view lang, const graph::registry::StoppedFormulas& stopped);
// Likewise for the memory the values of one evaluation may take.
void warn_stopped_by_memory(std::string_view lang, const graph::registry::StoppedFormulas& stopped);

// Language id → the formulas a budget stopped there, in the order the
// languages ran.
using StoppedByLanguage = std::vector<std::pair<std::string, graph::registry::StoppedFormulas>>;

// One warning when the run's formulas spent their budget: the budget, and
// the metrics left without their further values, the first five named (with
// their language), the rest counted. While steps are left, how many the
// formulas took, at the verbose level.
void warn_run_budget_spent(const cel::StepBudget& steps, const StoppedByLanguage& stopped);

}  // namespace cli::pipeline
