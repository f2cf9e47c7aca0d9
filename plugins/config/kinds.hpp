// Node kind ids of a tree-sitter grammar, as the measuring walks test them.
//
// A kind id is the grammar's 16-bit public symbol id, what ts_node_symbol
// reports for a node. Tree-sitter gives error nodes the id 0xFFFF, which is
// also the value of a kind the grammar lacks. So that a kind the grammar lacks
// never matches an error node, a singleton is a `KindId` that is tested with
// `matches` (never true for the none value), and a `KindSet` never holds
// 0xFFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <tree_sitter/api.h>

namespace plugins::config {

class KindId {
 public:
  static constexpr TSSymbol kNone = 0xFFFF;

  // The none value: a kind the grammar lacks.
  constexpr KindId() = default;
  constexpr explicit KindId(TSSymbol id) : id_(id) {}

  // The id; 0xFFFF for none.
  constexpr TSSymbol value() const { return id_; }
  constexpr bool resolved() const { return id_ != kNone; }
  // Whether a node whose kind id is `symbol` is of this kind. False for none,
  // whatever `symbol` is: error nodes carry 0xFFFF too.
  constexpr bool matches(TSSymbol symbol) const { return id_ != kNone && id_ == symbol; }

  friend constexpr bool operator==(KindId, KindId) = default;

 private:
  TSSymbol id_ = kNone;
};

// A set of kind ids: one bit per id, so a membership test is a shift and a
// mask. Never holds 0xFFFF. The test is asked of every node of every tree
// walk: it is always inlined, whatever else the translation unit holds.
class KindSet {
 public:
  [[gnu::always_inline]] bool contains(TSSymbol symbol) const {
    const std::size_t word = symbol >> 6;
    return word < words_.size() && ((words_[word] >> (symbol & 63U)) & 1U) != 0;
  }

  // Adds `symbol`; 0xFFFF is refused.
  void insert(TSSymbol symbol);

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // The ids in ascending order.
  std::vector<TSSymbol> ids() const;

  friend bool operator==(const KindSet& a, const KindSet& b) { return a.ids() == b.ids(); }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t count_ = 0;
};

}  // namespace plugins::config
