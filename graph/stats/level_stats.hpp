// The statistics block of a level: plain means of the chosen metrics, and
// the values of a project's graph-scope formulas.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "graph/registry/budget.hpp"
#include "graph/registry/registry.hpp"
#include "graph/stats/aggregate.hpp"
#include "plugin-api/node.hpp"

namespace graph::stats {

// The positive finite values of `key` (integer or float attributes) on the
// nodes that are not external (kind "external", or attribute `external`
// the boolean true), in node order.
std::vector<double> positive_values(std::span<const api::Node> nodes, const std::string& key);

// For each key with positive values: key → truncate_metric(mean), when the
// mean is positive. Zero and negative values never count, whatever the floor.
api::AttrMap mean_stats(std::span<const api::Node> nodes, std::span<const std::string> keys);

// Runs the registry's graph formulas once, in a context with the math
// functions and agg over `populations`; each result is bound for the
// formulas after it. No node variables exist there. The evaluations take
// their steps from `budget` and note there what a budget stopped.
std::map<std::string, double> eval_stats(const registry::MetricRegistry& registry, const Populations& populations,
                                         const registry::Budget& budget = {});

}  // namespace graph::stats
