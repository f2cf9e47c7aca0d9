// Cleaning a language's file graph and counting its coupling.
//
// A node is external when its kind is "external" or its attribute
// `external` is the boolean true; every other node is internal. Only edges
// of the flow kinds (the "files" level's edge kinds that carry a dependency)
// count for coupling and cycles.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "plugin-api/node.hpp"
#include "plugin-api/plugin.hpp"

namespace graph::coupling {

using FlowKinds = std::set<std::string, std::less<>>;

bool is_external(const api::Node& node);

// Drops self-edges and duplicate (source, target, kind) edges (the first one
// stays, with its line and attributes), drops external nodes that no kept
// edge points to, and sorts nodes by id and edges by source, target, kind
// (byte order, stable).
void normalize_edges(api::FileGraph& graph);

// Keeps, in order, the internal nodes and the external nodes whose id is in
// `targets`.
void prune_unreferenced_externals(std::vector<api::Node>& nodes, const std::unordered_set<std::string_view>& targets);

// Stores `count` under `name` as an integer when it is above zero, else
// removes `name`.
void set_count_attr(api::Node& node, const std::string& name, std::int64_t count);

// Writes fan_in, fan_out and fan_out_external onto every internal node: the
// numbers of distinct nodes with a flow edge into it, out of it to a node
// that is not external, and out of it to an external node. An edge out of an
// external node counts nowhere; an edge to an id that names no node counts
// as an ordinary outgoing edge. Zero counts are absent attributes. External
// nodes, and the node and edge lists, are left as they are.
void annotate_coupling(api::FileGraph& graph, const FlowKinds& flow);

}  // namespace graph::coupling
