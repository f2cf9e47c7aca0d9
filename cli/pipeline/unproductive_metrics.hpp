// What a run says of the project's metrics that produced no value: each
// once, however many languages define it (a metric of `[plugins.base]` is
// evaluated in every language), when the languages are done:
//
//   ⚠ metric `nov` produced no value on any node of go and python — check
//   its formula (a misspelled input key?) or whether it is always at its
//   no-signal value
//
// with the languages named where the run analysed more than one.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "cli/config/model.hpp"
#include "graph/registry/budget.hpp"
#include "plugin-api/attr_map.hpp"
#include "plugin-api/node.hpp"

namespace cli::pipeline {

// The metrics of a language's `metrics` table, in key order, that gave no
// value: a graph-scope one that `stats` holds none of, a node-scope one that
// no internal node of `nodes` holds. A metric a budget stopped wherever it
// was evaluated is told as stopped (stopped_formulas.hpp), not here.
std::vector<std::string> unproductive_metrics(const config::LangConfig& settings, const api::AttrMap& stats,
                                              std::span<const api::Node> nodes,
                                              const graph::registry::StoppedFormulas& stopped);

// Metric → the languages it produced no value in, in the order they ran.
using UnproductiveMetrics = std::map<std::string, std::vector<std::string>, std::less<>>;

// One warning a metric, in key order; the languages are named when
// `name_languages` (a run of more than one language).
std::vector<std::string> unproductive_metric_warnings(const UnproductiveMetrics& metrics, bool name_languages);

}  // namespace cli::pipeline
