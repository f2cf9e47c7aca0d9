// Dependency cycles of a language's file graph: the strongly connected
// components of two or more nodes in the graph of flow edges. Two members
// make a "mutual" cycle, three or more a "chain".
#pragma once

#include <string_view>
#include <vector>

#include "graph/coupling/coupling.hpp"
#include "graph/level_graph.hpp"
#include "plugin-api/plugin.hpp"

namespace graph::cycles {

// The attribute that names the kind of cycle a node is in.
inline constexpr std::string_view kCycleAttribute = "cycle";

// Finds the cycles and sets the attribute `cycle` ("mutual" or "chain") on
// their members, removing it from every other node; returns one group per
// cycle, members in the order they were collected. A component whose
// members all have a crate key (their `crate` text: Rust files) is reported
// only when the keys are equal; a member without one makes the component
// count whatever the others hold. Folders play no part: files of any other
// language are in a cycle wherever they lie, two `src` folders apart too.
//
// Both depth-first passes keep their own stacks, so a long dependency chain
// cannot overflow the call stack; time is linear in nodes plus edges.
std::vector<CycleGroup> annotate_cycles(api::FileGraph& graph, const coupling::FlowKinds& flow);

}  // namespace graph::cycles
