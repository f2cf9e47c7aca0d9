// The state of the cognitive-complexity walk.
//
// `CogNesting` is what a node hands down to its children (siblings never see
// each other's); `CogTally` is shared by the whole measurement: the boolean
// run (empty, or the kind id that opened it) and the score. A dialect's
// `cog_step` reads and changes them with the terms below.
//
// The function-unit walk measures nested units in one pass by relating each
// unit's nesting to the whole walk's (see unit_walk.hpp), which holds because
// every `cog_step` keeps to two rules:
//  - each field of the nesting it returns is the field of `in` raised by a
//    number that does not depend on `in`, or 0 (whichever it is must not
//    depend on `in` either);
//  - the score depends on `in` only through `add_weight` (and `nest`, which
//    calls it).
#pragma once

#include <cstdint>
#include <optional>

#include <tree_sitter/api.h>

#include "plugins/engine/nodes.hpp"
#include "plugins/engine/path.hpp"

namespace plugins::engine {

struct CogNesting {
  std::uint32_t nesting = 0;  // enclosing nesting structures
  std::uint32_t depth = 0;    // enclosing functions, where a language counts them
  std::uint32_t lambda = 0;   // enclosing closures

  friend bool operator==(const CogNesting&, const CogNesting&) = default;
};

struct CogTally {
  // The empty run: no kind id has this value.
  static constexpr std::uint32_t kNoRun = 0x10000;

  std::uint32_t run = kNoRun;
  std::uint64_t score = 0;
  std::uint64_t weights = 0;  // how many times `add_weight` added a nesting

  // Adds the weight of the enclosing structures: the three counts of `in`.
  void add_weight(CogNesting in) {
    score += std::uint64_t{in.nesting} + in.depth + in.lambda;
    ++weights;
  }
  // A structure that nests: adds 1 plus the nesting, ends the run, and
  // deepens the nesting of the node's children.
  CogNesting nest(CogNesting in) {
    add_weight(in);
    ++score;
    run = kNoRun;
    ++in.nesting;
    return in;
  }
  void plain() { ++score; }
  void reset_run() { run = kNoRun; }
  void mark_run(TSSymbol kind) { run = kind; }
  // One boolean operator of a scan: opens the run, or adds 1 when it
  // differs from the operator that opened it.
  void boolean_operator(TSSymbol kind) {
    if (run == kNoRun) {
      run = kind;
      ++score;
    } else if (run != kind) {
      ++score;
    }
  }
};

// The boolean scan: every direct child of the path's node for which
// `is_operator(kind id)` holds is a boolean operator of the run, in order.
// Grandchildren are scanned when the walk reaches them.
template <class IsOperator>
void boolean_scan(const Path& path, CogTally& tally, IsOperator&& is_operator) {
  any_child(path, path.node(), [&](TSNode, TSSymbol kind) {
    if (is_operator(kind)) tally.boolean_operator(kind);
    return false;
  });
}

// An `else` keyword under a statement whose `alternative_field` child is an
// `if_statement` leads to an `else if`, where the inner if counts itself: it
// adds nothing. Any other `else` adds 1.
inline void else_via_alternative(const Path& path, CogTally& tally, TSFieldId alternative_field,
                                 KindId if_statement) {
  const Frame* parent = path.parent();
  const auto alternative = parent != nullptr ? field_child(parent->node, alternative_field) : std::nullopt;
  if (!alternative || !if_statement.matches(ts_node_symbol(*alternative))) tally.plain();
}

// The children of a closure are one closure deeper.
inline CogNesting lambda_step(CogNesting in) {
  ++in.lambda;
  return in;
}

}  // namespace plugins::engine
