// The check every grammar-based plugin shares for a file whose name is not
// valid UTF-8: its node gets the repaired path as id and is measured all the
// same, at both levels, from the path it was found at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "plugin-api/plugin.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace shared_test {

// `raw` is the file's name with an invalid byte, `repaired` the same name as
// its id shows it; the file must hold exactly one function. Returns the
// file's measured exits.
inline double measured_exits_of_invalid_name(const api::LanguagePlugin& plugin, const toml::table& table,
                                             const TempTree& tree, std::string_view raw, std::string_view repaired) {
  const auto graph = plugin.structure(table, tree.root(), api::WalkOptions{});
  EXPECT_TRUE(graph) << graph.error().message();
  if (!graph) return -1;
  const std::string id = tree.path(repaired);
  const auto node = std::find_if(graph->nodes.begin(), graph->nodes.end(), [&](const api::Node& n) { return n.id == id; });
  EXPECT_NE(node, graph->nodes.end()) << "no node " << id;
  if (node == graph->nodes.end()) return -1;
  EXPECT_EQ(node->found_path, tree.path(raw));

  const auto measured = plugin.metrics(table, graph->nodes)->measured;
  const auto it = std::find_if(measured.begin(), measured.end(), [&](const auto& m) { return m.first == id; });
  EXPECT_NE(it, measured.end()) << "the file was not measured";
  const auto units = plugin.functions(table, graph->nodes).value();
  const auto unit = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u.first.parent == id; });
  EXPECT_NE(unit, units.end()) << "the file's function was not listed";
  return it == measured.end() ? -1 : it->second.exits;
}

}  // namespace shared_test
