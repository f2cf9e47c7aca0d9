// The two tallies of the Halstead walk: operators counted by kind id,
// operands by their exact source bytes (case-sensitive, untrimmed; bytes that
// are not UTF-8 count as the empty text). Only the number of distinct keys
// and the total of occurrences leave a measurement.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace plugins::engine {

struct HalsteadCounts {
  std::uint64_t eta1 = 0;  // distinct operator kinds
  std::uint64_t eta2 = 0;  // distinct operand texts
  std::uint64_t n1 = 0;    // operator occurrences
  std::uint64_t n2 = 0;    // operand occurrences
};

class HalsteadTally {
 public:
  // Starts afresh for a grammar of `symbol_count` kind ids; memory is kept
  // for the next measurement.
  void reset(std::uint32_t symbol_count);

  void add_operator(TSSymbol kind);
  // `text` must stay alive until the tally is reset: keys are views into
  // the parsed text, never copies.
  void add_operand(std::string_view text);

  // Adds what `other` tallied: its occurrences, and its kinds and texts to
  // the distinct ones. Costs the size of `other`'s tables, so merge the
  // smaller tally into the larger. `other`'s texts must outlive this tally.
  void merge(const HalsteadTally& other);

  const HalsteadCounts& counts() const { return counts_; }

 private:
  struct Slot {
    std::string_view text;
    std::uint64_t hash = 0;
    bool used = false;
  };
  void grow();
  // Adds a text with its hash to the distinct ones, unless it is there.
  void insert(std::string_view text, std::uint64_t hash);

  std::vector<std::uint8_t> seen_kinds_;
  std::vector<Slot> slots_;  // open addressing, a power of two in size
  std::size_t used_slots_ = 0;
  HalsteadCounts counts_;
};

}  // namespace plugins::engine
