// Numbers for the distinct texts of a graph (node ids, edge ends, kinds):
// an open-addressing table in two flat arrays, so that numbering a million
// edge ends costs one allocation rather than one per text. The texts are
// views: what they point into must outlive the index and stay in place.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace graph::coupling {

class TextIndex {
 public:
  // Room for about `expected` texts before the table grows.
  explicit TextIndex(size_t expected = 16) { rehash(capacity_for(expected)); }

  // The number of `text`, given on first sight in order 0, 1, 2 ...
  uint32_t number(std::string_view text) {
    const size_t h = std::hash<std::string_view>{}(text);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == kEmpty) {
        const auto n = static_cast<uint32_t>(texts_.size());
        texts_.push_back(text);
        hashes_.push_back(h);
        slots_[i] = n;
        if (texts_.size() * 2 > slots_.size()) rehash(slots_.size() * 2);
        return n;
      }
      if (hashes_[slot] == h && texts_[slot] == text) return slot;
    }
  }

  // The number of `text`, or kNone when it has none.
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t find(std::string_view text) const {
    const size_t h = std::hash<std::string_view>{}(text);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == kEmpty) return kNone;
      if (hashes_[slot] == h && texts_[slot] == text) return slot;
    }
  }

  size_t size() const { return texts_.size(); }
  std::string_view text(uint32_t number) const { return texts_[number]; }
  const std::vector<std::string_view>& texts() const { return texts_; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;

  static size_t capacity_for(size_t expected) {
    size_t cap = 16;
    while (cap < expected * 2) cap *= 2;
    return cap;
  }

  void rehash(size_t capacity) {
    slots_.assign(capacity, kEmpty);
    mask_ = capacity - 1;
    for (uint32_t n = 0; n < texts_.size(); ++n) {
      size_t i = hashes_[n] & mask_;
      while (slots_[i] != kEmpty) i = (i + 1) & mask_;
      slots_[i] = n;
    }
  }

  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
  std::vector<std::string_view> texts_;
  std::vector<size_t> hashes_;
};

// A TextIndex for the texts of edges, which share their characters
// (api::SharedText): a text met again at the characters it was numbered at
// is not hashed and compared again. A package's fan-out names each of its
// files from every importing file, so most look-ups are such repeats. The
// characters must stay in place, unchanged, while the index is used, as
// for a TextIndex.
class SharedTextIndex {
 public:
  // The texts met last are remembered at up to 4,096 places, fewer for a
  // graph of fewer nodes: a small graph does not pay for the whole table.
  explicit SharedTextIndex(size_t expected = 16)
      : index_(expected), seen_(std::bit_ceil(std::clamp<size_t>(expected, 16, kSeen))) {}

  uint32_t number(std::string_view text) {
    Seen& seen = seen_at(text);
    if (seen.data == text.data() && seen.size == text.size() && seen.data != nullptr &&
        seen.number != TextIndex::kNone)
      return seen.number;
    const uint32_t n = index_.number(text);
    seen = {text.data(), text.size(), n};
    return n;
  }

  uint32_t find(std::string_view text) {
    Seen& seen = seen_at(text);
    if (seen.data == text.data() && seen.size == text.size() && seen.data != nullptr) return seen.number;
    const uint32_t n = index_.find(text);
    seen = {text.data(), text.size(), n};
    return n;
  }

  const TextIndex& index() const { return index_; }

 private:
  struct Seen {
    const char* data = nullptr;
    size_t size = 0;
    uint32_t number = 0;
  };
  static constexpr size_t kSeen = 4096;

  Seen& seen_at(std::string_view text) {
    // Characters are allocated 16 bytes apart at least.
    return seen_[(reinterpret_cast<uintptr_t>(text.data()) >> 4) & (seen_.size() - 1)];
  }

  TextIndex index_;
  std::vector<Seen> seen_;
};

}  // namespace graph::coupling
