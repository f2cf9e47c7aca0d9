// Every function unit of a tree, each with the counts of a measurement of
// its subtree alone, in one walk whose time grows with the tree, not with
// how deeply the units nest.
//
// Feeding every node to the measurements of all the units around it would
// cost a node inside k units k feeds: quadratic for the thousands of
// directly nested functions of a minified bundle. Instead the walk measures
// once, from the outermost open unit on, and each unit's counts follow from
// the walk's accumulators at its node and after its last descendant:
//  - structural counts: the difference of the walk's counts;
//  - Halstead: a node's operator or operand goes to the tally of the
//    innermost open unit; a closing unit merges its tally into its parent's,
//    the smaller into the larger, so a text moves O(log n) times at most;
//  - lines: a unit's own line state differs from the walk's only by what the
//    walk saw before the unit's node (whether the unit's first row is code
//    already, the last lone comment, and the rows a comment has counted
//    already, and the rows a token has covered, which count once). The unit keeps a line state of its own
//    only until the two agree (`LineState::agrees_from`), mostly right after
//    its first node, and from then on adds the walk's counts;
//  - cognitive: inside a unit the boolean run is the walk's (a unit is a
//    function boundary, where the run starts afresh), and each nesting field
//    handed to the unit's nodes is the walk's minus the unit's offset, until
//    a node sets that field to 0 (the rules of cognitive.hpp). The walk's
//    score is therefore too high by the offset for each weight added below
//    the unit and above such a node; the walk counts those weights per field,
//    with a counter for each node on the path that set the field to 0.
// A unit that is no function boundary (which only a configured dialect can
// make) is measured alone, with a walk over its own subtree.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/engine/measurement.hpp"

namespace plugins::engine::detail {

// The cognitive state of the unit walk: a measurement's (see Measurement),
// and for each nesting field the weights added since the nearest node on the
// path that set the field to 0.
class CogWalk {
 public:
  static constexpr std::size_t kFields = 3;
  using Fields = std::array<std::uint32_t, kFields>;

  static Fields fields(CogNesting n) { return {n.nesting, n.depth, n.lambda}; }

  void start() {
    tally_ = CogTally{};
    frames_.clear();
    for (auto& counters : weights_) counters.assign(1, 0);
  }

  template <MeasuringDialect D>
  void enter(const D& d, const Path& path, const NodeFacts& f) {
    const CogNesting in = children();
    const std::uint64_t before = tally_.weights;
    std::optional<CogFrame> frame = cog_enter(d, path, f, in, tally_);
    if (const std::uint64_t added = tally_.weights - before; added != 0) {
      for (auto& counters : weights_) counters.back() += added;
    }
    if (!frame) return;
    const Fields was = fields(in);
    const Fields now = fields(frame->children);
    for (std::size_t i = 0; i < kFields; ++i) {
      if (now[i] < was[i]) {
        frame->resets |= static_cast<std::uint8_t>(1U << i);
        weights_[i].push_back(0);
      }
    }
    frames_.push_back(*frame);
  }

  // After the children of the path's node.
  void leave(const Path& path) {
    if (!cog_leave(path, frames_, tally_)) return;
    const CogFrame& frame = frames_.back();
    for (std::size_t i = 0; i < kFields; ++i) {
      if ((frame.resets & (1U << i)) != 0) weights_[i].pop_back();
    }
    frames_.pop_back();
  }

  // The nesting handed to the children of the node last entered.
  CogNesting children() const { return frames_.empty() ? CogNesting{} : frames_.back().children; }
  std::uint64_t score() const { return tally_.score; }
  // The weights added since the nearest node that set field `i` to 0.
  std::uint64_t weights(std::size_t i) const { return weights_[i].back(); }

 private:
  CogTally tally_;
  std::vector<CogFrame> frames_;
  std::array<std::vector<std::uint64_t>, kFields> weights_;
};

// Objects reused from one unit to the next, handed out by index.
template <class T>
class Pool {
 public:
  std::size_t acquire() {
    if (free_.empty()) {
      items_.emplace_back();
      return items_.size() - 1;
    }
    const std::size_t at = free_.back();
    free_.pop_back();
    return at;
  }
  void release(std::size_t at) { free_.push_back(at); }
  T& operator[](std::size_t at) { return items_[at]; }

 private:
  std::vector<T> items_;
  std::vector<std::size_t> free_;
};

// A unit whose last descendant the walk has not left yet, and what the walk
// had counted at its node.
struct OpenUnit {
  std::size_t depth = 0;  // the path's size at the unit's node
  std::size_t slot = 0;   // its index in the list of units
  std::size_t tally = 0;  // its Halstead tally in the pool
  Rows rows;
  Structure structure;                 // the walk's, before the unit's node
  std::uint64_t own_score = 0;         // what the unit's node scores measured alone
  std::uint64_t score_base = 0;        // the walk's score after the unit's node
  CogWalk::Fields offset{};            // the walk's nesting minus the unit's, for its children
  std::array<std::uint64_t, CogWalk::kFields> weights_base{};  // the walk's, after the unit's node
  bool lines_agree = false;            // its line state has agreed with the walk's
  std::size_t lines = 0;               // before that, its own line state in the pool
  LineCounts lines_base;               // after that, its counts minus the walk's
};

template <MeasuringDialect D>
class UnitWalk {
 public:
  UnitWalk(const D& d, Path& path, const WhiteRows& white, std::uint32_t symbols, std::vector<FunctionUnit>& units)
      : d_(d),
        path_(path),
        white_(white),
        symbols_(symbols),
        units_(units),
        alone_cursor_(ts_tree_cursor_new(path.node())) {}
  ~UnitWalk() { ts_tree_cursor_delete(&alone_cursor_); }
  UnitWalk(const UnitWalk&) = delete;
  UnitWalk& operator=(const UnitWalk&) = delete;

  void enter() {
    note_carried(d_, path_);
    const bool unit = d_.is_unit(path_.symbol());
    if (!unit && open_.empty()) return;
    const NodeFacts f = facts_of(d_, path_);
    bool opened = false;
    if (unit) {
      opened = f.boundary;
      list_unit(opened);
      if (!opened && open_.empty()) return;
    }
    structure_.add(f);
    cog_.enter(d_, path_, f);
    if (opened) note_cognition(open_.back());
    feed_all_lines(f);
    if (f.hal == HalClass::Operator) {
      tallies_[open_.back().tally].add_operator(f.kind);
    } else if (f.hal == HalClass::Operand) {
      tallies_[open_.back().tally].add_operand(path_.text_of(path_.node()));
    }
  }

  void leave() {
    if (open_.empty()) return;
    if (open_.back().depth == path_.size()) close_unit();
    cog_.leave(path_);
  }

 private:
  // Takes the unit's slot in the list; opens it, or measures it alone.
  void list_unit(bool open) {
    const TSNode node = path_.node();
    FunctionUnit unit;
    unit.name = unit_name(path_, d_.fn_name(path_));
    unit.kind = std::string(d_.fn_kind(path_));
    unit.start_line = ts_node_start_point(node).row + 1;
    unit.end_line = ts_node_end_point(node).row + 1;
    if (open) {
      open_unit(node);
    } else {
      alone_.start(node, 0, Span::Unit, symbols_, white_);
      measure_alone(d_, path_, alone_cursor_, alone_);
      unit.metrics = alone_.finish();
    }
    units_.push_back(std::move(unit));
  }

  void open_unit(TSNode node) {
    OpenUnit u;
    u.depth = path_.size();
    u.slot = units_.size();
    u.rows = Rows::of(node, Span::Unit);
    if (open_.empty()) {
      structure_ = Structure{};
      cog_.start();
      lines_.reset(u.rows.first, white_);
    }
    u.structure = structure_;
    u.tally = tallies_.acquire();
    tallies_[u.tally].reset(symbols_);
    u.lines = line_states_.acquire();
    line_states_[u.lines].reset(u.rows.first, white_);
    diverging_.push_back(open_.size());
    open_.push_back(u);
  }

  // The cognitive counts of the walk right after the unit's node, and what
  // the node scores and hands its children measured alone.
  void note_cognition(OpenUnit& u) {
    CogTally alone;
    const CogWalk::Fields own = CogWalk::fields(d_.cog_step(path_, CogNesting{}, alone));
    const CogWalk::Fields walk = CogWalk::fields(cog_.children());
    u.own_score = alone.score;
    u.score_base = cog_.score();
    for (std::size_t i = 0; i < CogWalk::kFields; ++i) {
      u.offset[i] = walk[i] - own[i];
      u.weights_base[i] = cog_.weights(i);
    }
  }

  // Feeds the node to the walk's line state and to those of the units whose
  // own have not agreed with it yet.
  void feed_all_lines(const NodeFacts& f) {
    if (!diverging_.empty()) {
      const std::uint32_t row = ts_node_start_point(path_.node()).row;
      std::size_t kept = 0;
      for (const std::size_t at : diverging_) {
        OpenUnit& u = open_[at];
        LineState& own = line_states_[u.lines];
        if (own.agrees_from(lines_, row)) {
          u.lines_agree = true;
          u.lines_base = own.counts() - lines_.counts();
          line_states_.release(u.lines);
        } else {
          feed_lines(d_, path_, f, own);
          diverging_[kept++] = at;
        }
      }
      diverging_.resize(kept);
    }
    feed_lines(d_, path_, f, lines_);
  }

  void close_unit() {
    OpenUnit& u = open_.back();
    LineCounts lines;
    if (u.lines_agree) {
      lines = lines_.counts() + u.lines_base;
    } else {
      // A unit whose state never agreed is the innermost one that has not.
      lines = line_states_[u.lines].counts();
      line_states_.release(u.lines);
      diverging_.pop_back();
    }
    std::uint64_t score = u.own_score + (cog_.score() - u.score_base);
    for (std::size_t i = 0; i < CogWalk::kFields; ++i) {
      score -= std::uint64_t{u.offset[i]} * (cog_.weights(i) - u.weights_base[i]);
    }
    units_[u.slot].metrics =
        assemble(u.rows, structure_ - u.structure, score, lines, tallies_[u.tally].counts(), white_);

    std::size_t merged = u.tally;
    if (open_.size() > 1) {
      std::size_t& parent = open_[open_.size() - 2].tally;
      if (tallies_[merged].counts().eta2 > tallies_[parent].counts().eta2) std::swap(merged, parent);
      tallies_[parent].merge(tallies_[merged]);
    }
    tallies_.release(merged);
    open_.pop_back();
  }

  const D& d_;
  Path& path_;
  const WhiteRows& white_;
  std::uint32_t symbols_;
  std::vector<FunctionUnit>& units_;

  std::vector<OpenUnit> open_;
  std::vector<std::size_t> diverging_;  // indices in `open_` of units whose line state has not agreed
  Structure structure_;
  CogWalk cog_;
  LineState lines_;
  Pool<HalsteadTally> tallies_;
  Pool<LineState> line_states_;

  Measurement alone_;
  TSTreeCursor alone_cursor_;
};

// Every unit of the tree in pre-order of the units' nodes, each measured
// over its own subtree, in one walk.
template <MeasuringDialect D>
void collect_units(Walk& walk, const D& d, std::uint32_t symbols, std::vector<FunctionUnit>& units) {
  UnitWalk<D> units_walk(d, walk.path, walk.white, symbols, units);
  preorder(walk.cursor, walk.path, [&] { units_walk.enter(); }, [&] { units_walk.leave(); });
}

}  // namespace plugins::engine::detail
