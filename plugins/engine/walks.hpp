// The definitions of the engine's templates. Include this only where a
// dialect type instantiates them (its dialect.cpp):
//
//   template std::optional<api::AstMetrics> engine::file_metrics(std::string_view, const Dialect&);
//   template std::vector<engine::FunctionUnit> engine::function_units(std::string_view, const Dialect&);
//
// One measurement is one pre-order walk over the measured node's subtree
// that feeds four independent accumulators at once: the structural counts,
// the cognitive score, the line counts and the Halstead tallies. Each only
// sees the nodes in pre-order with their ancestors, so fusing the four walks
// changes no count. The walk moves a tree cursor and keeps the ancestors on
// an explicit stack (`Path`); nothing recurses, so the depth of a tree is
// bounded by memory, not by the call stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/engine/engine.hpp"
#include "plugins/engine/halstead.hpp"
#include "plugins/engine/nodes.hpp"
#include "plugins/engine/parse.hpp"

namespace plugins::engine {
namespace detail {

// Calls `enter()` with the path standing on each node of the subtree of the
// path's node, in pre-order, and `leave()` after a node's children. The
// cursor must stand on the path's node; the path ends as it began.
template <class Enter, class Leave>
void preorder(TSTreeCursor& cursor, Path& path, Enter&& enter, Leave&& leave) {
  const std::size_t root = path.size();
  enter();
  for (;;) {
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      path.push(ts_tree_cursor_current_node(&cursor));
      enter();
      continue;
    }
    for (;;) {
      leave();
      if (path.size() == root) return;
      path.pop();
      if (ts_tree_cursor_goto_next_sibling(&cursor)) {
        path.push(ts_tree_cursor_current_node(&cursor));
        enter();
        break;
      }
      ts_tree_cursor_goto_parent(&cursor);
    }
  }
}

// What the cognitive walk keeps per node on the path: the state handed to
// the children, and the run to put back after them at a function boundary.
struct CogFrame {
  CogNesting children;
  std::uint32_t saved_run = CogTally::kNoRun;
  bool boundary = false;
};

// How many rows the blank-line figure spans: a file's rows from the start of
// the text to its end row (the root node starts after any leading blank
// lines, which are the file's lines all the same); a unit's rows from its
// first to its last, both included.
enum class Span { File, Unit };

// The memory of one parse's measurements, reused from one unit to the next.
struct Workspace {
  Workspace(std::string_view text, TSNode root, std::uint32_t symbol_count)
      : path(text), cursor(ts_tree_cursor_new(root)), symbols(symbol_count) {
    path.push(root);
  }
  ~Workspace() { ts_tree_cursor_delete(&cursor); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  Path path;
  TSTreeCursor cursor;  // the measuring walk's
  std::uint32_t symbols;
  std::vector<CogFrame> cog;
  LineState lines;
  HalsteadTally halstead;
};

// Measures the path's node over its subtree.
template <MeasuringDialect D>
api::AstMetrics measure(Workspace& w, const D& d, std::uint32_t initial_spaces, Span span) {
  Path& path = w.path;
  const config::Roles& roles = d.roles;
  const TSNode root = path.node();
  const std::uint32_t first_row = ts_node_start_point(root).row;
  const std::uint32_t last_row = ts_node_end_point(root).row;

  std::uint64_t spaces = initial_spaces;
  std::uint64_t branches = 0;
  std::uint64_t exits = 0;
  std::uint64_t args = 0;
  std::uint64_t closures = 0;
  CogTally tally;
  w.cog.clear();
  w.lines.reset(first_row, last_row);
  w.halstead.reset(w.symbols);
  ts_tree_cursor_reset(&w.cursor, root);

  const auto enter = [&] {
    const TSNode node = path.node();
    const TSSymbol kind = path.symbol();

    // Structural counts.
    const bool space = roles.space_kinds.contains(kind);
    if (space) ++spaces;
    switch (d.fn_or_closure(path)) {
      case FnClass::Function:
        args += d.args(path);
        break;
      case FnClass::Closure:
        ++closures;
        args += d.args(path);
        break;
      case FnClass::Neither:
        break;
    }
    if (roles.branch_kinds.contains(kind)) ++branches;
    branches += d.extra_branches(path);
    if (roles.exit_kinds.contains(kind)) ++exits;
    exits += d.extra_exits(path);

    // Cognitive complexity: the rule step, then a fresh boolean run inside
    // a function or closure.
    const CogNesting in = w.cog.empty() ? CogNesting{} : w.cog.back().children;
    CogFrame frame{d.cog_step(path, in, tally)};
    if (space || roles.closure_space_kinds.contains(kind)) {
      frame.saved_run = tally.run;
      frame.boundary = true;
      tally.reset_run();
    }
    w.cog.push_back(frame);

    // Lines.
    if (!d.loc_node(path, w.lines)) {
      if (roles.noop_kinds.contains(kind)) {
        // passed over
      } else if (roles.comment_kinds.contains(kind)) {
        w.lines.comment(ts_node_start_point(node).row, ts_node_end_point(node).row);
      } else if (roles.statement_kinds.contains(kind)) {
        w.lines.statement();
      } else {
        w.lines.code(ts_node_start_point(node).row);
      }
    }

    // Halstead.
    switch (d.hal_classify(path)) {
      case HalClass::Operator:
        w.halstead.add_operator(kind);
        break;
      case HalClass::Operand:
        w.halstead.add_operand(path.text_of(node));
        break;
      case HalClass::Neither:
        break;
    }
  };
  const auto leave = [&] {
    const CogFrame& frame = w.cog.back();
    if (frame.boundary) tally.run = frame.saved_run;
    w.cog.pop_back();
  };
  preorder(w.cursor, path, enter, leave);

  const std::uint64_t rows = last_row >= first_row ? last_row - first_row : 0;
  const std::uint64_t blank_span = span == Span::File ? last_row : rows + 1;
  const std::uint64_t sloc = w.lines.code_rows();
  const std::uint64_t lone = w.lines.lone_comment_lines();
  const HalsteadCounts& hal = w.halstead.counts();

  api::AstMetrics m;
  m.eta1 = static_cast<double>(hal.eta1);
  m.eta2 = static_cast<double>(hal.eta2);
  m.n1 = static_cast<double>(hal.n1);
  m.n2 = static_cast<double>(hal.n2);
  m.spaces = static_cast<double>(spaces);
  m.branches = static_cast<double>(branches);
  m.cognitive = static_cast<double>(tally.score);
  m.exits = static_cast<double>(exits);
  m.args = static_cast<double>(args);
  m.closures = static_cast<double>(closures);
  m.sloc = static_cast<double>(sloc);
  m.lloc = static_cast<double>(w.lines.statements());
  m.cloc = static_cast<double>(static_cast<std::int64_t>(lone + w.lines.inline_comment_lines()));
  m.blank = static_cast<double>(static_cast<std::int64_t>(blank_span - sloc - lone));
  m.tloc = 0;
  m.span_sloc = static_cast<double>(rows);
  return m;
}

// The unit's name: the text of the node the dialect names, when it is
// UTF-8; "<anonymous>" otherwise.
inline std::string unit_name(const Path& path, std::optional<TSNode> name) {
  if (name) {
    const std::string_view text = path.text_of(*name);
    if (valid_utf8(text)) return std::string(text);
  }
  return std::string(kAnonymous);
}

// Appends every unit of the path's node's subtree, each measured on its own.
template <MeasuringDialect D>
void collect_units(Workspace& w, const D& d, std::vector<FunctionUnit>& units) {
  Path& path = w.path;
  TSTreeCursor cursor = ts_tree_cursor_new(path.node());
  preorder(cursor, path,
           [&] {
             if (!d.is_unit(path.symbol())) return;
             const TSNode node = path.node();
             FunctionUnit unit;
             unit.metrics = measure(w, d, 0, Span::Unit);
             unit.name = unit_name(path, d.fn_name(path));
             unit.kind = std::string(d.fn_kind(path));
             unit.start_line = ts_node_start_point(node).row + 1;
             unit.end_line = ts_node_end_point(node).row + 1;
             units.push_back(std::move(unit));
           },
           [] {});
  ts_tree_cursor_delete(&cursor);
}

}  // namespace detail

template <MeasuringDialect D>
std::optional<api::AstMetrics> file_metrics(std::string_view text, const D& dialect) {
  auto tree = ParsedTree::parse(dialect.language, text);
  if (!tree) return std::nullopt;
  detail::Workspace w(text, tree->root(), ts_language_symbol_count(dialect.language));
  return detail::measure(w, dialect, D::kFileSpaces, detail::Span::File);
}

template <MeasuringDialect D>
std::vector<FunctionUnit> function_units(std::string_view text, const D& dialect) {
  std::vector<FunctionUnit> units;
  auto tree = ParsedTree::parse(dialect.language, text);
  if (!tree) return units;
  detail::Workspace w(text, tree->root(), ts_language_symbol_count(dialect.language));
  detail::collect_units(w, dialect, units);
  return units;
}

}  // namespace plugins::engine
