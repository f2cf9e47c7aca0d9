/*
 * Builds a level's statistics block. positive_values gathers the positive finite numbers of one
 * key from nodes that are not external, and mean_stats turns them into a truncated mean per key.
 * eval_stats binds agg to the given populations in a fresh activation charged to the budget. It
 * then runs the registry's graph programs and records each reported value under that program's
 * key.
 */
#include "graph/stats/level_stats.hpp"

#include <cmath>

#include "graph/registry/eval.hpp"
#include "graph/registry/truncate.hpp"

namespace graph::stats {
namespace {

// Only a true boolean attribute marks a node external. The text "true" does not.
bool is_external(const api::Node& n) {
  if (n.kind == "external") return true;
  auto it = n.attributes.find("external");
  return it != n.attributes.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
}

}  // namespace

std::vector<double> positive_values(std::span<const api::Node> nodes, const std::string& key) {
  std::vector<double> values;
  for (const api::Node& n : nodes) {
    if (is_external(n)) continue;
    auto it = n.attributes.find(key);
    if (it == n.attributes.end()) continue;
    double v;
    if (const auto* i = std::get_if<std::int64_t>(&it->second)) v = static_cast<double>(*i);
    else if (const auto* d = std::get_if<double>(&it->second)) v = *d;
    else continue;
    // `v > 0.0` is false for NaN, so this drops zero, negatives, NaN and infinities.
    if (v > 0.0 && std::isfinite(v)) values.push_back(v);
  }
  return values;
}

api::AttrMap mean_stats(std::span<const api::Node> nodes, std::span<const std::string> keys) {
  api::AttrMap block;
  for (const std::string& key : keys) {
    const std::vector<double> values = positive_values(nodes, key);
    // A key with no positive values is left out of the block entirely.
    if (values.empty()) continue;
    double sum = -0.0;
    for (double v : values) sum += v;
    const double mean = sum / static_cast<double>(values.size());
    // A key whose mean is not positive gets no entry.
    if (mean > 0.0) block.insert_or_assign(key, registry::truncate_metric(mean));
  }
  return block;
}

std::map<std::string, double> eval_stats(const registry::MetricRegistry& registry, const Populations& populations,
                                         const registry::Budget& budget) {
  std::map<std::string, double> results;
  const registry::ProgramList& list = registry.graph_programs();
  // With no graph programs, no activation is built.
  if (list.empty()) return results;
  cel::Activation act(registry.environment());
  act.charge_to(budget.steps);
  // agg is defined on this local activation, so `populations` only has to live through this call.
  act.define("agg", agg_function(populations));
  registry::run_programs(
      list, act, [&](size_t i, double v) { results.insert_or_assign(list[i].key, v); }, budget);
  return results;
}

}  // namespace graph::stats
