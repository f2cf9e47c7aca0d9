// Every function unit measured on its own, one walk per unit over its
// subtree with the whole tree's ancestors: what the single walk of
// `function_units` must match, however the units nest. Quadratic in the
// nesting, so for small texts only. Also a text of directly nested arrows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/engine/measurement.hpp"
#include "plugins/engine/parse.hpp"

namespace plugins::engine::testing {

template <MeasuringDialect D>
std::vector<api::AstMetrics> each_unit_alone(std::string_view text, const D& d) {
  std::vector<api::AstMetrics> out;
  auto tree = ParsedTree::parse(d.language, text);
  if (!tree) return out;
  detail::Walk walk(text, tree->root());
  const std::uint32_t symbols = ts_language_symbol_count(d.language);
  TSTreeCursor cursor = ts_tree_cursor_new(walk.path.node());
  detail::Measurement m;
  detail::preorder(
      walk.cursor, walk.path,
      [&] {
        detail::note_carried(d, walk.path);
        if (!d.is_unit(walk.path.symbol())) return;
        m.start(walk.path.node(), 0, detail::Span::Unit, symbols, walk.white);
        detail::measure_alone(d, walk.path, cursor, m);
        out.push_back(m.finish());
      },
      [] {});
  ts_tree_cursor_delete(&cursor);
  return out;
}

// Checks that `function_units` gives every unit of `text` the counts of its
// measurement alone; returns the units.
template <MeasuringDialect D>
std::vector<FunctionUnit> expect_units_as_alone(std::string_view text, const D& d) {
  const std::vector<FunctionUnit> units = function_units(text, d);
  const std::vector<api::AstMetrics> alone = each_unit_alone(text, d);
  EXPECT_EQ(units.size(), alone.size()) << text;
  for (std::size_t i = 0; i < units.size() && i < alone.size(); ++i) {
    EXPECT_EQ(units[i].metrics, alone[i]) << "unit " << i << " (" << units[i].name << ", line " << units[i].start_line
                                          << ") of\n"
                                          << text;
  }
  return units;
}

// JavaScript with `depth` arrows nested directly in each other, the innermost
// holding an if, a return and a `||`.
inline std::string nested_arrows(std::size_t depth) {
  std::string text = "var f = ";
  for (std::size_t i = 0; i < depth; ++i) text += "(x) => ";
  return text + "{ if (x) { return x || y; } };\n";
}

}  // namespace plugins::engine::testing
