/*
 * Finds, for one language's run, the configured metrics that produced no value, passing over those
 * a budget stopped at every evaluation. It also turns the per-metric lists of languages, gathered
 * across the run, into one warning per metric. External nodes are not counted as places where a
 * node-scope metric is evaluated.
 */
#include "cli/pipeline/unproductive_metrics.hpp"

#include <algorithm>
#include <cstddef>

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"

namespace cli::pipeline {
namespace {

bool internal_node(const api::Node& node) { return node.kind != "external"; }

}  // namespace

std::vector<std::string> unproductive_metrics(const config::LangConfig& settings, const api::AttrMap& stats,
                                              std::span<const api::Node> nodes,
                                              const graph::registry::StoppedFormulas& stopped) {
  std::vector<std::string> out;
  // Counted once: this is how many times a node-scope metric is evaluated.
  const auto internal = static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), internal_node));
  for (const auto& entry : settings.metrics) {
    const std::string& key = entry.first;
    const graph::builtin::MetricDef& def = entry.second;
    // One that also ran to its end somewhere and gave nothing is told here:
    // its formula may read nothing.
    if (const auto stop = stopped.find(key); stop != stopped.end()) {
      const std::size_t evaluated = def.scope == graph::builtin::Scope::Graph ? 1 : internal;
      // A graph-scope metric is evaluated once. A node-scope metric over 10 internal nodes that
      // budgets stopped 10 times is reported as stopped and skipped here; if it was stopped 9
      // times, one evaluation ran to its end and the metric is still checked.
      if (stop->second.by_iterations + stop->second.by_steps + stop->second.by_memory >= evaluated) continue;
    }
    const bool produced =
        def.scope == graph::builtin::Scope::Graph
            ? stats.contains(key)
            : std::any_of(nodes.begin(), nodes.end(),
                          [&](const api::Node& node) { return internal_node(node) && node.attributes.contains(key); });
    if (!produced) out.push_back(key);
  }
  return out;
}

std::vector<std::string> unproductive_metric_warnings(const UnproductiveMetrics& metrics, bool name_languages) {
  std::vector<std::string> lines;
  for (const auto& [key, languages] : metrics) {
    // The full size is passed so that every language is named, with none folded into a count.
    const std::string where =
        name_languages ? " of " + text::listed_escaped(languages, languages.size(), " and ") : std::string();
    lines.push_back("⚠ metric `" + text::escape_controls(key) + "` produced no value on any node" + where +
                    " — check its formula (a misspelled input key?) or whether it is always at its no-signal value");
  }
  return lines;
}

}  // namespace cli::pipeline
