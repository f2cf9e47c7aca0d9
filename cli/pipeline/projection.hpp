// The level projection: one level of one language made into the level graph
// the snapshot carries. The level's dictionaries start from what the plugin
// declares, are completed from the metric catalogue (with the plugin's
// description overrides), the coupling metrics and the project's own
// metrics, and are then cut down to what the level's nodes and edges
// actually carry. The view lists start from the catalogue's report view and
// take the plugin's, then the project's `[report]` list patches.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/level_graph.hpp"
#include "plugin-api/list_patch.hpp"
#include "plugin-api/plugin.hpp"

namespace cli::pipeline {

// Metric key → (info tier, gate limit).
using ThresholdTiers = std::map<std::string, std::pair<double, double>>;

// What a level holds, moved into the result unchanged.
struct LevelData {
  std::vector<api::Node> nodes;
  std::vector<api::Edge> edges;
  std::vector<graph::CycleGroup> cycles;
  api::AttrMap stats;
};

// A level without a declaration starts as an empty "files" level.
graph::LevelGraph project_levels(std::optional<api::LevelView> level, LevelData data, const ThresholdTiers& tiers,
                                 const api::AttributeSpecs& project_specs, std::string_view lang,
                                 const toml::table& plugin_table, std::span<const api::ReportOverride> patches);

}  // namespace cli::pipeline
