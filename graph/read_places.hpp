// What a level read back from a snapshot may name, judged as it is read: a
// snapshot is input like any other, and its ids become the places of
// findings (an annotation's file, SARIF's uri, Code Quality's path) and of
// the prompt. A level read back holds only what a run writes:
//
//   - a file: "{target}/" and a plain relative path below it (no part
//     empty, "." or ".."; any other bytes, as a file name may hold them:
//     control characters, backslashes, U+FFFD);
//   - a function: its file's id (its `parent`), "#" and more;
//   - an external node (kind "external"): any id that is not empty, as a
//     project's `[ids] external` prefix makes it;
//   - edges from a node that is not external to a node of the level;
//   - cycles of at least one node, each a node of the level that is not
//     external.
//
// Anything else (an id under another root, an absolute path, "../", an
// edge or a cycle naming what the level lacks) is refused with a message
// naming it, so that no finding is ever placed outside the analysed folder.
#pragma once

#include <optional>
#include <string>

#include "graph/level_graph.hpp"
#include "plugin-api/node.hpp"

namespace graph {

// Why a node read back is none a run writes; nothing when it is one.
std::optional<std::string> node_fault(const api::Node& node);

// Why an edge or a cycle of a level read back names what a run never
// writes (naming it and its place in its list); nothing when all are
// sound. The nodes themselves are judged by node_fault as they are read.
std::optional<std::string> level_ends_fault(const LevelGraph& level);

}  // namespace graph
