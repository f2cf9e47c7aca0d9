// What the kind ids of nodes, edges and dependency cycles mean and how they
// are shown, and how a level's nodes are grouped on the map.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace api {

// How the nodes of one kind are shown. Absent and false `external` differ.
struct NodeKindSpec {
  std::optional<std::string> label;
  std::optional<std::string> plural;
  std::optional<std::string> fill;
  std::optional<std::string> stroke;
  std::optional<bool> external;

  friend bool operator==(const NodeKindSpec&, const NodeKindSpec&) = default;
};

// What the edges of one kind mean. `flow` is required when read: true for a
// code dependency, false for an edge that only records structure.
struct EdgeKindSpec {
  bool flow = true;
  std::optional<std::string> label;
  std::optional<std::string> description;

  friend bool operator==(const EdgeKindSpec&, const EdgeKindSpec&) = default;
};

// One kind of dependency cycle.
struct CycleKindSpec {
  std::optional<std::string> label;
  std::optional<std::string> description;
  std::optional<std::string> remediation;

  friend bool operator==(const CycleKindSpec&, const CycleKindSpec&) = default;
};

// How the nodes of a level are grouped: by the node attribute `key`.
// `function` is stored and written unchanged.
struct Grouping {
  std::optional<std::string> key;
  std::optional<std::string> function;

  friend bool operator==(const Grouping&, const Grouping&) = default;
};

// Kind maps, from kind id to record, keys in ascending byte order.
using NodeKinds = std::map<std::string, NodeKindSpec>;
using EdgeKinds = std::map<std::string, EdgeKindSpec>;
using CycleKinds = std::map<std::string, CycleKindSpec>;

// "external" (a library) and "file", the node kinds of every "files" level.
NodeKinds default_node_kinds();
// "chain" and "mutual", without texts (the metric catalogue supplies them).
CycleKinds default_cycle_kinds();

}  // namespace api
