#include "cli/pipeline/stopped_formulas.hpp"

#include <cstddef>

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "plugin-api/log.hpp"

namespace cli::pipeline {

namespace {

// How many stopped metrics a warning names before it counts the rest.
constexpr std::size_t kNamedMetrics = 5;

// One warning for the metrics a bound of each value stopped: `bound` names
// it, `count` reads how often it stopped a metric.
void warn_stopped_by_value_bound(std::string_view lang, const graph::registry::StoppedFormulas& stopped,
                                 std::size_t graph::registry::StoppedCount::*count, const std::string& bound) {
  std::vector<std::string> named;
  std::size_t total = 0;
  for (const auto& [key, counts] : stopped) {
    const std::size_t nodes = counts.*count;
    if (nodes == 0) continue;
    ++total;
    if (named.size() < kNamedMetrics) {
      named.push_back("`" + text::escape_controls(key) + "` on " + text::counted(nodes, "node", "nodes"));
    }
  }
  if (total == 0) return;
  api::log_info("⚠ " + text::escape_controls(lang) + ": " + bound + " stopped " +
                text::counted(total, "metric", "metrics") +
                (total == 1 ? ", which has no value where it was stopped: "
                            : ", which have no value where they were stopped: ") +
                text::listed(named, total, " and "));
}

}  // namespace

void warn_stopped_by_iterations(std::string_view lang, const graph::registry::StoppedFormulas& stopped) {
  warn_stopped_by_value_bound(lang, stopped, &graph::registry::StoppedCount::by_iterations,
                              "the budget of " + std::to_string(cel::kDefaultIterationLimit) +
                                  " comprehension iterations a value may take");
}

void warn_stopped_by_memory(std::string_view lang, const graph::registry::StoppedFormulas& stopped) {
  warn_stopped_by_value_bound(lang, stopped, &graph::registry::StoppedCount::by_memory,
                              "the bound of " + std::to_string(cel::kDefaultMemoryLimit) +
                                  " bytes of memory a value may take");
}

void warn_run_budget_spent(const cel::StepBudget& steps, const StoppedByLanguage& stopped) {
  if (!steps.spent()) {
    api::log_verbose("formulas: " + std::to_string(steps.used()) + " of the run's " + std::to_string(steps.limit()) +
                     " steps");
    return;
  }
  std::vector<std::string> named;
  std::size_t total = 0;
  for (const auto& [lang, formulas] : stopped) {
    for (const auto& [key, count] : formulas) {
      if (count.by_steps == 0) continue;
      ++total;
      if (named.size() < kNamedMetrics) {
        named.push_back("`" + text::escape_controls(key) + "` (" + text::escape_controls(lang) + ")");
      }
    }
  }
  std::string line = "⚠ formula evaluation stopped: the run's formulas took the " + std::to_string(steps.limit()) +
                     " steps of their budget";
  if (total > 0) {
    line += ", so " + text::counted(total, "metric has", "metrics have") +
            " no further values: " + text::listed(named, total, " and ");
  }
  api::log_info(line);
}

}  // namespace cli::pipeline
