// A file graph shown as lines of text for the structure builders' tests,
// paths made relative to the tree they were built from.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "plugin-api/plugin.hpp"

namespace shared_test {

using Lines = std::vector<std::string>;

// `id` without the leading "<root>/".
inline std::string local(const std::string& id, const std::filesystem::path& root) {
  const std::string prefix = root.string() + "/";
  return id.starts_with(prefix) ? id.substr(prefix.size()) : id;
}

inline std::string shown(const api::AttrValue& value) {
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return "?";
}

// "id kind name key=value..." per node, with " parent" when it has one.
inline Lines node_lines(const api::FileGraph& graph, const std::filesystem::path& root) {
  Lines out;
  for (const api::Node& n : graph.nodes) {
    std::string line = local(n.id, root) + " " + n.kind + " " + n.name;
    for (const auto& [key, value] : n.attributes) line += " " + key + "=" + shown(value);
    if (n.parent) line += " parent";
    out.push_back(line);
  }
  return out;
}

// "source > target @line" per edge; every edge must be a `uses` edge
// without attributes.
inline Lines edge_lines(const api::FileGraph& graph, const std::filesystem::path& root) {
  Lines out;
  for (const api::Edge& e : graph.edges) {
    EXPECT_EQ(e.kind, "uses");
    EXPECT_TRUE(e.attributes.empty());
    out.push_back(local(e.source, root) + " > " + local(e.target, root) + " @" +
                  (e.line ? std::to_string(*e.line) : "-"));
  }
  return out;
}

}  // namespace shared_test
