/*
 * Keeps the Halstead tallies: operator kinds are marked in a byte-per-kind vector that widens on
 * demand, and operand texts go into an open-addressing hash table of views with linear probing
 * that doubles once more than half its slots are used. reset clears both for the next measurement,
 * and merge folds another tally in by re-inserting its used slots with their stored hashes.
 */
#include "plugins/engine/halstead.hpp"

#include <algorithm>

#include "plugins/engine/nodes.hpp"

namespace plugins::engine {
namespace {

constexpr std::size_t kInitialSlots = 64;

// FNV-1a over the bytes, then a final mix so that the low bits used for the
// slot index depend on every byte.
std::uint64_t hash_bytes(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 32;
  return h;
}

}  // namespace

void HalsteadTally::reset(std::uint32_t symbol_count) {
  seen_kinds_.assign(symbol_count, 0);
  // A table still at 64 slots with nothing in it is reused as is; any other is replaced by 64
  // empty slots.
  if (slots_.size() != kInitialSlots || used_slots_ != 0) slots_.assign(kInitialSlots, Slot{});
  used_slots_ = 0;
  counts_ = {};
}

void HalsteadTally::add_operator(TSSymbol kind) {
  ++counts_.n1;
  // A kind id at or past reset's symbol_count widens the marks instead of indexing past them.
  if (kind >= seen_kinds_.size()) seen_kinds_.resize(std::size_t{kind} + 1, 0);
  if (seen_kinds_[kind] == 0) {
    seen_kinds_[kind] = 1;
    ++counts_.eta1;
  }
}

void HalsteadTally::add_operand(std::string_view text) {
  // Every operand that is not UTF-8 shares the one empty key.
  if (!valid_utf8(text)) text = {};
  ++counts_.n2;
  insert(text, hash_bytes(text));
}

void HalsteadTally::insert(std::string_view text, std::uint64_t hash) {
  // The size is 64 or a doubling of it, so masking picks a slot: with 64 slots, hash 130 starts at
  // slot 2.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (!slot.used) {
      slot = Slot{text, hash, true};
      ++counts_.eta2;
      // Growing once used slots exceed half keeps empty slots, so every probe ends; with 64 slots
      // the 33rd distinct text doubles it to 128.
      if (++used_slots_ * 2 > slots_.size()) grow();
      return;
    }
    if (slot.hash == hash && slot.text == text) return;
  }
}

void HalsteadTally::merge(const HalsteadTally& other) {
  counts_.n1 += other.counts_.n1;
  counts_.n2 += other.counts_.n2;
  if (other.counts_.eta1 != 0) {
    if (seen_kinds_.size() < other.seen_kinds_.size()) seen_kinds_.resize(other.seen_kinds_.size(), 0);
    for (std::size_t kind = 0; kind < other.seen_kinds_.size(); ++kind) {
      if (other.seen_kinds_[kind] != 0 && seen_kinds_[kind] == 0) {
        seen_kinds_[kind] = 1;
        ++counts_.eta1;
      }
    }
  }
  // Nothing to fold in; skips scanning the other table.
  if (other.used_slots_ == 0) return;
  for (const Slot& slot : other.slots_) {
    if (slot.used) insert(slot.text, slot.hash);
  }
}

void HalsteadTally::grow() {
  // Old entries are distinct, so each is placed at the first free slot from its stored hash, with
  // no comparison and no rehashing of the text.
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace plugins::engine
