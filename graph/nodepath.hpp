// Node ids relative to the project, and a node's path and its parts.
//
// Plugins name file nodes by absolute path. Before a language's graph goes
// into the snapshot, ids under the analysis root become "{target}/" and the
// path below it, and ids under one of the language's named source roots
// become "{name}/" and the path below that root, so that a snapshot does not
// depend on where the project lies on disk. Prefixes are whole path
// components: /w/p is a prefix of /w/p/a.rs and of /w/p, not of /w/px/a.rs.
// Edge ends are written the same way, those that name no node too (a header
// in a folder the plugin leaves out, a hidden document).
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin-api/node.hpp"

namespace graph {

// Root name to root path.
using Roots = std::map<std::string, std::string>;

// `id` rewritten: under the target, "{target}/" and the rest; else under
// the root with the longest path (equal lengths by name), "{name}/" and
// the rest; else unchanged. An empty id stays empty.
std::string relativize_id(std::string_view id, std::string_view target, const Roots& roots);

// relativize_id with the roots put in order once, for many ids. It reads
// `target` and `roots` where they are: both must outlive it.
class Relativizer {
 public:
  Relativizer(std::string_view target, const Roots& roots);
  std::string operator()(std::string_view id) const;

 private:
  friend void relativize_unit(api::Node& unit, const Relativizer& relative);
  std::string_view target_;
  std::vector<std::pair<std::string_view, std::string_view>> roots_;  // name, path; longest path first
};

// A function unit rewritten as relativize_to_target rewrites it among the
// nodes of its graph, its parent being a node that is not external: its id
// (unless the unit is external itself), its parent, and its "path" text.
// Rewriting units as they are made keeps their texts short.
void relativize_unit(api::Node& unit, const Relativizer& relative);

// Rewrites the ids of the nodes that are not of kind "external", and every
// parent that names such a node. Every edge source and edge target is
// rewritten as an id is, whether or not it names a node, unless it names an
// external node only: an end that lies under no root stays as it is. A
// node's "path" text is rewritten too, and dropped when it comes out empty
// or equal to the node's new id.
void relativize_to_target(std::vector<api::Node>& nodes, std::vector<api::Edge>& edges, std::string_view target,
                          const Roots& roots);
// The same over the nodes of several lists taken as one list, in order (the
// file nodes and the function units, say), without joining them.
void relativize_to_target(std::span<std::vector<api::Node>* const> node_lists, std::vector<api::Edge>& edges,
                          std::string_view target, const Roots& roots);

namespace nodepath {

// The node's "path" text when it has one, else its id without a leading
// "{target}/".
std::string node_path(const api::Node& node);

struct PathParts {
  std::string name;  // after the last "/"
  std::string stem;  // the name before its last "." (a leading dot does not count)
  std::string ext;   // after that ".", without it
  std::string dir;   // before the last "/"

  friend bool operator==(const PathParts&, const PathParts&) = default;
};

PathParts split_node_path(std::string_view path);

}  // namespace nodepath
}  // namespace graph
