// The definitions of the engine's templates. Include this only where a
// dialect type instantiates them (its dialect.cpp), at global scope:
//
//   VORLIX_ENGINE_WALKS(plugins::go::Dialect);
//
// A file is measured by one walk feeding one `Measurement`
// (measurement.hpp); its function units by one walk too (unit_walk.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/engine/engine.hpp"
#include "plugins/engine/measurement.hpp"
#include "plugins/engine/parse.hpp"
#include "plugins/engine/unit_walk.hpp"

namespace plugins::engine {

template <MeasuringDialect D>
api::AstMetrics tree_metrics(std::string_view text, TSNode root, const D& dialect) {
  detail::Walk walk(text, root);
  detail::Measurement measurement;
  measurement.start(root, D::kFileSpaces, detail::Span::File, ts_language_symbol_count(dialect.language), walk.white);
  detail::measure_alone(dialect, walk.path, walk.cursor, measurement);
  return measurement.finish();
}

template <MeasuringDialect D>
std::optional<api::AstMetrics> file_metrics(std::string_view text, const D& dialect, bool* over_budget) {
  auto tree = ParsedTree::parse(dialect.language, text, over_budget);
  if (!tree) return std::nullopt;
  return tree_metrics(text, tree->root(), dialect);
}

template <MeasuringDialect D>
std::vector<FunctionUnit> function_units(std::string_view text, const D& dialect) {
  std::vector<FunctionUnit> units;
  auto tree = ParsedTree::parse(dialect.language, text);
  if (!tree) return units;
  detail::Walk walk(text, tree->root());
  detail::collect_units(walk, dialect, ts_language_symbol_count(dialect.language), units);
  return units;
}

}  // namespace plugins::engine

// Instantiates, at global scope, the two walks for the dialect type D; its
// header declares them with VORLIX_ENGINE_EXTERN_WALKS (engine.hpp).
#define VORLIX_ENGINE_WALKS(D)                                                                       \
  template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view, const D&, bool*); \
  template api::AstMetrics plugins::engine::tree_metrics(std::string_view, TSNode, const D&);          \
  template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(std::string_view, const D&)
