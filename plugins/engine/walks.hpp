// The definitions of the engine's templates. Include this only where a
// dialect type instantiates them (its dialect.cpp), at global scope:
//
//   VORLIX_ENGINE_WALKS(plugins::go::Dialect);
//
// A measurement feeds four independent accumulators with the nodes of the
// measured subtree in pre-order: the structural counts, the cognitive score,
// the line counts and the Halstead tallies. Each only sees the nodes in
// pre-order with their ancestors, so one walk serves all four and changes no
// count; and one walk of the tree serves every function unit, each node
// being fed to the measurements of all the units around it. The walk moves a
// tree cursor and keeps the ancestors on an explicit stack (`Path`); nothing
// recurses, so the depth of a tree is bounded by memory, not by the call
// stack.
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

// What the cognitive walk keeps for a node whose children get another state
// than the node itself got, or that is a function boundary: the node's depth
// on the path, the state handed to its children, and the run to put back
// after them at a boundary. Nodes that change nothing (most of them) keep no
// frame, so a long expression chain costs no memory here.
struct CogFrame {
  std::size_t depth = 0;
  CogNesting children;
  std::uint32_t saved_run = CogTally::kNoRun;
  bool boundary = false;
};

// How many rows the blank-line figure spans: a file's rows from the start of
// the text to its end row (the root node starts after any leading blank
// lines, which are the file's lines all the same); a unit's rows from its
// first to its last, both included.
enum class Span { File, Unit };

enum class LineClass : std::uint8_t { Noop, Comment, Statement, Code };

// What the walk learns about a node once, whatever the number of
// measurements open around it: the answers of the dialect's hooks that do not
// depend on a measurement's own state.
struct NodeFacts {
  TSSymbol kind = 0;
  bool space = false;     // counted as a space
  bool boundary = false;  // a function or closure: the boolean run starts afresh inside
  FnClass fn = FnClass::Neither;
  std::uint32_t args = 0;
  std::uint32_t branches = 0;
  std::uint32_t exits = 0;
  LineClass line = LineClass::Code;
  HalClass hal = HalClass::Neither;
};

template <MeasuringDialect D>
NodeFacts facts_of(const D& d, const Path& path) {
  const config::Roles& roles = d.roles;
  NodeFacts f;
  f.kind = path.symbol();
  f.space = roles.space_kinds.contains(f.kind);
  f.boundary = f.space || roles.closure_space_kinds.contains(f.kind);
  f.fn = d.fn_or_closure(path);
  if (f.fn != FnClass::Neither) f.args = d.args(path);
  f.branches = (roles.branch_kinds.contains(f.kind) ? 1U : 0U) + d.extra_branches(path);
  f.exits = (roles.exit_kinds.contains(f.kind) ? 1U : 0U) + d.extra_exits(path);
  if (roles.noop_kinds.contains(f.kind)) {
    f.line = LineClass::Noop;
  } else if (roles.comment_kinds.contains(f.kind)) {
    f.line = LineClass::Comment;
  } else if (roles.statement_kinds.contains(f.kind)) {
    f.line = LineClass::Statement;
  }
  f.hal = d.hal_classify(path);
  return f;
}

// One measurement in progress, of a file or of a function unit: the four
// accumulators (structural counts, cognitive score, lines, Halstead) fed
// with every node of the measured subtree in pre-order. Its memory is kept
// from one measurement to the next.
class Measurement {
 public:
  void start(TSNode root, std::uint32_t initial_spaces, Span span, std::uint32_t symbols) {
    first_row_ = ts_node_start_point(root).row;
    last_row_ = ts_node_end_point(root).row;
    span_ = span;
    spaces_ = initial_spaces;
    branches_ = exits_ = args_ = closures_ = 0;
    tally_ = CogTally{};
    cog_.clear();
    lines_.reset(first_row_, last_row_);
    halstead_.reset(symbols);
  }

  template <MeasuringDialect D>
  void enter(const D& d, const Path& path, const NodeFacts& f) {
    // Structural counts.
    if (f.space) ++spaces_;
    if (f.fn == FnClass::Closure) ++closures_;
    args_ += f.args;
    branches_ += f.branches;
    exits_ += f.exits;

    // Cognitive complexity: the rule step, then a fresh boolean run inside
    // a function or closure, put back after its children.
    const CogNesting in = cog_.empty() ? CogNesting{} : cog_.back().children;
    const CogNesting out = d.cog_step(path, in, tally_);
    if (f.boundary || !(out == in)) {
      CogFrame frame{path.size(), out};
      if (f.boundary) {
        frame.saved_run = tally_.run;
        frame.boundary = true;
        tally_.reset_run();
      }
      cog_.push_back(frame);
    }

    // Lines.
    if (!d.loc_node(path, lines_)) {
      switch (f.line) {
        case LineClass::Noop:
          break;
        case LineClass::Comment:
          lines_.comment(ts_node_start_point(path.node()).row, ts_node_end_point(path.node()).row);
          break;
        case LineClass::Statement:
          lines_.statement();
          break;
        case LineClass::Code:
          lines_.code(ts_node_start_point(path.node()).row);
          break;
      }
    }

    // Halstead.
    if (f.hal == HalClass::Operator) {
      halstead_.add_operator(f.kind);
    } else if (f.hal == HalClass::Operand) {
      halstead_.add_operand(path.text_of(path.node()));
    }
  }

  // After the children of the path's node.
  void leave(const Path& path) {
    if (cog_.empty() || cog_.back().depth != path.size()) return;
    if (cog_.back().boundary) tally_.run = cog_.back().saved_run;
    cog_.pop_back();
  }

  api::AstMetrics finish() const {
    const std::uint64_t rows = last_row_ >= first_row_ ? last_row_ - first_row_ : 0;
    const std::uint64_t blank_span = span_ == Span::File ? last_row_ : rows + 1;
    const std::uint64_t sloc = lines_.code_rows();
    const std::uint64_t lone = lines_.lone_comment_lines();
    const HalsteadCounts& hal = halstead_.counts();

    api::AstMetrics m;
    m.eta1 = static_cast<double>(hal.eta1);
    m.eta2 = static_cast<double>(hal.eta2);
    m.n1 = static_cast<double>(hal.n1);
    m.n2 = static_cast<double>(hal.n2);
    m.spaces = static_cast<double>(spaces_);
    m.branches = static_cast<double>(branches_);
    m.cognitive = static_cast<double>(tally_.score);
    m.exits = static_cast<double>(exits_);
    m.args = static_cast<double>(args_);
    m.closures = static_cast<double>(closures_);
    m.sloc = static_cast<double>(sloc);
    m.lloc = static_cast<double>(lines_.statements());
    m.cloc = static_cast<double>(static_cast<std::int64_t>(lone + lines_.inline_comment_lines()));
    m.blank = static_cast<double>(static_cast<std::int64_t>(blank_span - sloc - lone));
    m.tloc = 0;
    m.span_sloc = static_cast<double>(rows);
    return m;
  }

 private:
  std::uint32_t first_row_ = 0;
  std::uint32_t last_row_ = 0;
  Span span_ = Span::File;
  std::uint64_t spaces_ = 0;
  std::uint64_t branches_ = 0;
  std::uint64_t exits_ = 0;
  std::uint64_t args_ = 0;
  std::uint64_t closures_ = 0;
  CogTally tally_;
  std::vector<CogFrame> cog_;
  LineState lines_;
  HalsteadTally halstead_;
};

// A parse's walk: the ancestors of the node at hand and the cursor that
// moves through the tree.
struct Walk {
  Walk(std::string_view text, TSNode root) : path(text), cursor(ts_tree_cursor_new(root)) { path.push(root); }
  ~Walk() { ts_tree_cursor_delete(&cursor); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  Path path;
  TSTreeCursor cursor;
};

// The unit's name: the text of the node the dialect names, when it is
// UTF-8; "<anonymous>" otherwise.
inline std::string unit_name(const Path& path, std::optional<TSNode> name) {
  if (name) {
    const std::string_view text = path.text_of(*name);
    if (valid_utf8(text)) return std::string(text);
  }
  return std::string(kAnonymous);
}

// Measures the subtree of the path's node alone, with a walk of its own.
template <MeasuringDialect D>
void measure_alone(const D& d, Path& path, TSTreeCursor& cursor, Measurement& m) {
  ts_tree_cursor_reset(&cursor, path.node());
  preorder(
      cursor, path, [&] { m.enter(d, path, facts_of(d, path)); }, [&] { m.leave(path); });
}

// At most this many unit measurements are open at once; a unit nested
// deeper is measured alone, with a walk over its own subtree.
inline constexpr std::size_t kMaxOpenUnits = 32;

// Every unit of the tree, each measured over its own subtree, in one walk:
// a unit's measurement opens at its node and closes after its last
// descendant, and every node is fed to all the measurements open around it,
// so a node inside k units counts in each of them while the tree is walked
// once. A unit's slot in the list is taken when it opens, so the list is in
// pre-order of the units' nodes. Units nested more than `kMaxOpenUnits` deep
// are measured alone, which bounds the memory of pathologically nested code.
template <MeasuringDialect D>
void collect_units(Walk& walk, const D& d, std::uint32_t symbols, std::vector<FunctionUnit>& units) {
  struct Open {
    std::size_t depth;  // the path's size at the unit's node
    std::size_t slot;   // its index in `units`
  };
  std::vector<Measurement> measurements;  // measurements[i] belongs to open[i]
  std::vector<Open> open;
  Measurement alone;
  TSTreeCursor alone_cursor = ts_tree_cursor_new(walk.path.node());
  Path& path = walk.path;
  preorder(walk.cursor, path,
           [&] {
             if (d.is_unit(path.symbol())) {
               const TSNode node = path.node();
               FunctionUnit unit;
               unit.name = unit_name(path, d.fn_name(path));
               unit.kind = std::string(d.fn_kind(path));
               unit.start_line = ts_node_start_point(node).row + 1;
               unit.end_line = ts_node_end_point(node).row + 1;
               if (open.size() < kMaxOpenUnits) {
                 open.push_back(Open{path.size(), units.size()});
                 if (measurements.size() < open.size()) measurements.emplace_back();
                 measurements[open.size() - 1].start(node, 0, Span::Unit, symbols);
               } else {
                 alone.start(node, 0, Span::Unit, symbols);
                 measure_alone(d, path, alone_cursor, alone);
                 unit.metrics = alone.finish();
               }
               units.push_back(std::move(unit));
             }
             if (open.empty()) return;
             const NodeFacts facts = facts_of(d, path);
             for (std::size_t i = 0; i < open.size(); ++i) measurements[i].enter(d, path, facts);
           },
           [&] {
             if (open.empty()) return;
             for (std::size_t i = 0; i < open.size(); ++i) measurements[i].leave(path);
             if (open.back().depth == path.size()) {
               units[open.back().slot].metrics = measurements[open.size() - 1].finish();
               open.pop_back();
             }
           });
  ts_tree_cursor_delete(&alone_cursor);
}

}  // namespace detail

template <MeasuringDialect D>
api::AstMetrics tree_metrics(std::string_view text, TSNode root, const D& dialect) {
  detail::Walk walk(text, root);
  detail::Measurement measurement;
  measurement.start(root, D::kFileSpaces, detail::Span::File, ts_language_symbol_count(dialect.language));
  detail::preorder(
      walk.cursor, walk.path,
      [&] { measurement.enter(dialect, walk.path, detail::facts_of(dialect, walk.path)); },
      [&] { measurement.leave(walk.path); });
  return measurement.finish();
}

template <MeasuringDialect D>
std::optional<api::AstMetrics> file_metrics(std::string_view text, const D& dialect) {
  auto tree = ParsedTree::parse(dialect.language, text);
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
  template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view, const D&); \
  template api::AstMetrics plugins::engine::tree_metrics(std::string_view, TSNode, const D&);          \
  template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(std::string_view, const D&)
