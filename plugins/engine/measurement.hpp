// The pieces every measuring walk is made of: the pre-order walk over a
// path, what the walk learns about each node once, the line rules applied to
// a node, and `Measurement`, the four accumulators of one measurement (the
// structural counts, the cognitive score, the line counts and the Halstead
// tallies). Each accumulator only sees the nodes in pre-order with their
// ancestors, so one walk serves all four and changes no count. The walk
// moves a tree cursor and keeps the ancestors on an explicit stack (`Path`);
// nothing recurses, so the depth of a tree is bounded by memory, not by the
// call stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/engine/engine.hpp"
#include "plugins/engine/halstead.hpp"
#include "plugins/engine/lines.hpp"
#include "plugins/engine/nodes.hpp"
#include "plugins/engine/white_rows.hpp"

namespace plugins::engine::detail {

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
  std::uint8_t resets = 0;  // the unit walk's: which fields the node set back to 0
};

// Which rows the blank lines are counted on: a file's lines from the start
// of the text to its end, a last line without a line break included (the
// root node ends where the text ends, and starts after any leading blank
// lines, which are the file's lines all the same); a unit's rows from its
// first to its last, both included. A blank line is a row of white space
// alone that lies inside no token: the empty rows of a string's text are
// none of code, comment or blank, those of a comment are comment lines.
enum class Span { File, Unit };

enum class LineClass : std::uint8_t { Noop, Comment, Statement, Code };

// What the walk learns about a node once, whatever the number of
// measurements open around it: the answers of the dialect's hooks that do not
// depend on a measurement's own state.
//
// A token the parser inserted to recover from a syntax error (`is_inserted`)
// stands for no text of the file and is placed where the next token or
// comment ends. It starts no row, so the comment it lands after stays a
// comment line; otherwise it counts as the token it stands for (a statement,
// an operator, an operand under the empty text), as if it were written. A
// node that is empty but written (the empty content of a Rust raw string,
// which the grammar puts on the row of the closing quote) is no inserted
// token: it starts its row as any other node does.
//
// A token (a node of a kind the language lists as one: a string, a piece of
// a template's text, a comment, whatever parts it has) covers the rows from
// its first to its last, that last one only when the token ends inside it,
// not just after its line feed.
struct NodeFacts {
  TSSymbol kind = 0;
  bool inserted = false;
  bool space = false;     // counted as a space
  bool boundary = false;  // a function or closure: the boolean run starts afresh inside
  FnClass fn = FnClass::Neither;
  std::uint32_t args = 0;
  std::uint32_t branches = 0;
  std::uint32_t exits = 0;
  LineClass line = LineClass::Code;
  HalClass hal = HalClass::Neither;
  std::optional<TokenRows> token;  // the rows a token covers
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
  f.inserted = is_inserted(path.node());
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
  if (!f.inserted && roles.token_kinds.contains(f.kind)) f.token = token_rows(path.node());
  return f;
}

// Steps the cognitive rules for the path's node, which got `in`: the frame
// the node needs (its children get another state, or it is a function
// boundary, where the boolean run starts afresh), or none.
template <MeasuringDialect D>
std::optional<CogFrame> cog_enter(const D& d, const Path& path, const NodeFacts& f, CogNesting in, CogTally& tally) {
  const CogNesting out = d.cog_step(path, in, tally);
  if (!f.boundary && out == in) return std::nullopt;
  CogFrame frame{path.size(), out};
  if (f.boundary) {
    frame.saved_run = tally.run;
    frame.boundary = true;
    tally.reset_run();
  }
  return frame;
}

// After the children of the path's node: puts back the run of a boundary and
// drops the node's frame, if it has one; whether it had.
inline bool cog_leave(const Path& path, std::vector<CogFrame>& frames, CogTally& tally) {
  if (frames.empty() || frames.back().depth != path.size()) return false;
  if (frames.back().boundary) tally.run = frames.back().saved_run;
  return true;
}

// Stores the dialect's carried facts on the node the walk just entered,
// before any of its children is entered.
template <MeasuringDialect D>
void note_carried(const D& d, Path& path) {
  path.set_carried(d.carry(path));
}

// The structural counts of a measurement: every node adds its facts.
// Differences of two walk positions' counts are a stretch's counts.
struct Structure {
  std::uint64_t spaces = 0;
  std::uint64_t branches = 0;
  std::uint64_t exits = 0;
  std::uint64_t args = 0;
  std::uint64_t closures = 0;

  void add(const NodeFacts& f) {
    if (f.space) ++spaces;
    if (f.fn == FnClass::Closure) ++closures;
    args += f.args;
    branches += f.branches;
    exits += f.exits;
  }
  friend Structure operator-(Structure a, const Structure& b) {
    a.spaces -= b.spaces;
    a.branches -= b.branches;
    a.exits -= b.exits;
    a.args -= b.args;
    a.closures -= b.closures;
    return a;
  }
};

// Feeds the path's node to the line accumulator: for an inserted token its
// statement alone, else the dialect's own line rule, else the rule of the
// node's line class.
template <MeasuringDialect D>
void feed_lines(const D& d, const Path& path, const NodeFacts& f, LineState& lines) {
  if (f.inserted) {
    if (f.line == LineClass::Statement) lines.statement();
    return;
  }
  if (f.token) lines.token(f.token->first, f.token->last);
  if (d.loc_node(path, lines)) return;
  switch (f.line) {
    case LineClass::Noop:
      break;
    case LineClass::Comment:
      lines.comment(ts_node_start_point(path.node()).row, ts_node_end_point(path.node()).row);
      break;
    case LineClass::Statement:
      lines.statement();
      break;
    case LineClass::Code:
      lines.code(ts_node_start_point(path.node()).row);
      break;
  }
}

// The rows a measurement spans: those of its root node, and whether the
// node ends inside its last row rather than just after a line break.
struct Rows {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  Span span = Span::File;
  bool ends_in_row = false;

  static Rows of(TSNode node, Span span) {
    const TSPoint end = ts_node_end_point(node);
    return Rows{ts_node_start_point(node).row, end.row, span, end.column > 0};
  }
};

// The sixteen counts of a finished measurement from its accumulators.
inline api::AstMetrics assemble(const Rows& r, const Structure& s, std::uint64_t cognitive, const LineCounts& lines,
                                const HalsteadCounts& hal, const WhiteRows& white) {
  const std::uint64_t rows = r.last >= r.first ? r.last - r.first : 0;
  // A text that ends with a line break ends on the row after its last line;
  // one that does not ends inside its last line, which counts all the same.
  // A unit's last row holds its closing token.
  const std::uint32_t end = r.span == Span::File ? r.last + (r.ends_in_row ? 1 : 0) : r.last + 1;
  const std::uint32_t first = r.span == Span::File ? 0 : r.first;
  // Every white row inside a token of the measured node lies in its rows.
  const std::uint64_t blank = white.count(first, end) - lines.white_in_tokens;

  api::AstMetrics m;
  m.eta1 = static_cast<double>(hal.eta1);
  m.eta2 = static_cast<double>(hal.eta2);
  m.n1 = static_cast<double>(hal.n1);
  m.n2 = static_cast<double>(hal.n2);
  m.spaces = static_cast<double>(s.spaces);
  m.branches = static_cast<double>(s.branches);
  m.cognitive = static_cast<double>(cognitive);
  m.exits = static_cast<double>(s.exits);
  m.args = static_cast<double>(s.args);
  m.closures = static_cast<double>(s.closures);
  m.sloc = static_cast<double>(lines.code_rows);
  m.lloc = static_cast<double>(lines.statements);
  m.cloc = static_cast<double>(static_cast<std::int64_t>(lines.lone + lines.inline_comments));
  m.blank = static_cast<double>(blank);
  m.tloc = 0;
  m.span_sloc = static_cast<double>(rows);
  return m;
}

// One measurement in progress, of a file or of a function unit: the four
// accumulators (structural counts, cognitive score, lines, Halstead) fed
// with every node of the measured subtree in pre-order. Its memory is kept
// from one measurement to the next.
class Measurement {
 public:
  // `white` must outlive the measurement.
  void start(TSNode root, std::uint32_t initial_spaces, Span span, std::uint32_t symbols, const WhiteRows& white) {
    rows_ = Rows::of(root, span);
    white_ = &white;
    structure_ = Structure{};
    structure_.spaces = initial_spaces;
    tally_ = CogTally{};
    cog_.clear();
    lines_.reset(rows_.first, white);
    halstead_.reset(symbols);
  }

  template <MeasuringDialect D>
  void enter(const D& d, const Path& path, const NodeFacts& f) {
    structure_.add(f);

    // Cognitive complexity: the rule step, then a fresh boolean run inside
    // a function or closure, put back after its children.
    const CogNesting in = cog_.empty() ? CogNesting{} : cog_.back().children;
    if (auto frame = cog_enter(d, path, f, in, tally_)) cog_.push_back(*frame);

    feed_lines(d, path, f, lines_);

    if (f.hal == HalClass::Operator) {
      halstead_.add_operator(f.kind);
    } else if (f.hal == HalClass::Operand) {
      halstead_.add_operand(path.text_of(path.node()));
    }
  }

  // After the children of the path's node.
  void leave(const Path& path) {
    if (cog_leave(path, cog_, tally_)) cog_.pop_back();
  }

  api::AstMetrics finish() const {
    return assemble(rows_, structure_, tally_.score, lines_.counts(), halstead_.counts(), *white_);
  }

 private:
  Rows rows_;
  Structure structure_;
  CogTally tally_;
  std::vector<CogFrame> cog_;
  LineState lines_;
  HalsteadTally halstead_;
  const WhiteRows* white_ = nullptr;
};

// A parse's walk: the ancestors of the node at hand, the cursor that moves
// through the tree, and the text's rows of white space alone.
struct Walk {
  Walk(std::string_view text, TSNode root) : path(text), cursor(ts_tree_cursor_new(root)), white(text) {
    path.push(root);
  }
  ~Walk() { ts_tree_cursor_delete(&cursor); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  Path path;
  TSTreeCursor cursor;
  WhiteRows white;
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
      cursor, path,
      [&] {
        note_carried(d, path);
        m.enter(d, path, facts_of(d, path));
      },
      [&] { m.leave(path); });
}

}  // namespace plugins::engine::detail
