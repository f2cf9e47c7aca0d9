// What the language plugins' tests compare: a file graph shown as lines of
// text with paths relative to a tree, a bare file node (and, from keys.hpp,
// the keys of a map).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "plugin-api/plugin.hpp"
#include "plugins/languages/shared/tests/keys.hpp"

namespace shared_test {

using Lines = std::vector<std::string>;

// A node of kind "file" with that id and nothing else.
inline api::Node file_node(const std::string& id) {
  api::Node node;
  node.id = id;
  node.kind = "file";
  return node;
}

// Shows the nodes and edges of a graph made under `root`: nodes as "id kind
// name key=value... [parent]", edges as "source > target @line"; an id below
// the root loses the root's path.
class GraphLines {
 public:
  explicit GraphLines(const std::filesystem::path& root) : prefix_(root.string() + "/") {}

  std::string local(const std::string& id) const {
    return id.starts_with(prefix_) ? id.substr(prefix_.size()) : id;
  }

  Lines nodes(const api::FileGraph& graph) const {
    Lines out;
    for (const api::Node& n : graph.nodes) {
      std::string line = local(n.id) + " " + n.kind + " " + n.name;
      for (const auto& [key, value] : n.attributes) line += " " + key + "=" + shown(value);
      if (n.parent) line += " parent";
      out.push_back(line);
    }
    return out;
  }

  // Every edge must be a `uses` edge without attributes.
  Lines edges(const api::FileGraph& graph) const {
    Lines out;
    for (const api::Edge& e : graph.edges) {
      EXPECT_EQ(e.kind, "uses");
      EXPECT_TRUE(e.attributes.empty());
      out.push_back(local(e.source) + " > " + local(e.target) + " @" + (e.line ? std::to_string(*e.line) : "-"));
    }
    return out;
  }

 private:
  static std::string shown(const api::AttrValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return "?";
  }

  std::string prefix_;
};

inline Lines node_lines(const api::FileGraph& graph, const std::filesystem::path& root) {
  return GraphLines(root).nodes(graph);
}

inline Lines edge_lines(const api::FileGraph& graph, const std::filesystem::path& root) {
  return GraphLines(root).edges(graph);
}

}  // namespace shared_test
