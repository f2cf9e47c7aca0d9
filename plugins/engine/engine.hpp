// The generic tree-sitter measuring engine: what a language plugin calls.
//
//   const auto& dialect = plugins::c::dialect::build();   // once-built per process
//   std::optional<api::AstMetrics> m = engine::file_metrics(bytes, dialect);
//   std::vector<engine::FunctionUnit> units = engine::function_units(bytes, dialect);
//
// Both parse the text once with the dialect's grammar, within its budget of
// work (parse.hpp). `file_metrics` measures the whole tree; `function_units`
// lists every function unit of the file in pre-order (a unit inside another
// is a unit of its own, listed after it, and counts in both) and measures
// each one over its own subtree. A tree
// with syntax errors is measured as parsed. Both give nothing when the grammar
// cannot be used (missing, or of an ABI version outside 13 to 15), the text is
// longer than 4 GiB, or the parse yields no tree (also when it runs out of its
// budget).
//
// The templates are defined in walks.hpp; each language's dialect.cpp
// instantiates them for its dialect type (VORLIX_ENGINE_WALKS there,
// VORLIX_ENGINE_EXTERN_WALKS in its header), so callers need only this
// header and the language's dialect header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin-api/plugin.hpp"
#include "plugins/engine/dialect.hpp"

namespace plugins::engine {

struct FunctionUnit {
  std::string kind;          // the dialect's [units] string for this unit
  std::string name;          // the unit's name, "<anonymous>" when it has none
  api::AstMetrics metrics;   // measured over the unit's subtree
  std::uint32_t start_line = 0;  // 1-based first line
  std::uint32_t end_line = 0;    // 1-based last line

  friend bool operator==(const FunctionUnit&, const FunctionUnit&) = default;
};

// The name of a unit that has none.
inline constexpr std::string_view kAnonymous = "<anonymous>";

// The sixteen counts of the whole file (`tloc` is 0: only the Rust plugin
// fills it). When there are none, `*over_budget`, when given, tells whether
// the parse ran out of its budget (parse.hpp).
template <MeasuringDialect D>
std::optional<api::AstMetrics> file_metrics(std::string_view text, const D& dialect, bool* over_budget = nullptr);

// The same counts of a tree the caller already parsed from `text` with the
// dialect's grammar (a plugin that reads the tree for facts of its own need
// not parse twice).
template <MeasuringDialect D>
api::AstMetrics tree_metrics(std::string_view text, TSNode root, const D& dialect);

// Every function unit of the file with its counts, in pre-order.
template <MeasuringDialect D>
std::vector<FunctionUnit> function_units(std::string_view text, const D& dialect);

}  // namespace plugins::engine

// Declares, at global scope, that the two walks for the dialect type D are
// instantiated in its dialect.cpp (by VORLIX_ENGINE_WALKS, walks.hpp).
#define VORLIX_ENGINE_EXTERN_WALKS(D)                                                                       \
  extern template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view, const D&, bool*); \
  extern template api::AstMetrics plugins::engine::tree_metrics(std::string_view, TSNode, const D&);          \
  extern template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(std::string_view, \
                                                                                             const D&)
