// One level ("files", "functions") of one language's analysis as the
// snapshot carries it: the level's dictionaries of kinds and attributes,
// its nodes and edges, the dependency cycles among them, its aggregate
// statistics and how a viewer presents it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"
#include "plugin-api/node.hpp"

namespace graph {

// One dependency cycle: its kind ("mutual", "chain") and its member ids in
// the order they were found.
struct CycleGroup {
  std::string kind;
  std::vector<std::string> nodes;

  friend bool operator==(const CycleGroup&, const CycleGroup&) = default;
};

// How a viewer presents a level. Lists hold attribute and metric keys and
// keep the order and entries they were given.
struct LevelUi {
  std::optional<std::string> default_sort;
  std::vector<std::string> sort;
  std::vector<std::string> size;
  std::vector<std::string> filter;
  std::vector<std::string> card;
  std::vector<std::string> columns;
  std::vector<std::string> summary;
  std::optional<api::Grouping> grouping;

  friend bool operator==(const LevelUi&, const LevelUi&) = default;
};

struct LevelGraph {
  api::EdgeKinds edge_kinds;
  api::AttributeSpecs node_attributes;
  api::AttributeSpecs edge_attributes;
  api::AttributeGroups attribute_groups;
  api::NodeKinds node_kinds;
  api::CycleKinds cycle_kinds;
  std::vector<api::Node> nodes;
  std::vector<api::Edge> edges;
  std::vector<CycleGroup> cycles;
  api::AttrMap stats;
  LevelUi ui;

  friend bool operator==(const LevelGraph&, const LevelGraph&) = default;
};

}  // namespace graph
