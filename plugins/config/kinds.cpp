/*
 * Each id is one bit: bit `symbol & 63` of word `symbol >> 6`.
 */
#include "plugins/config/kinds.hpp"

namespace plugins::config {

void KindSet::insert(TSSymbol symbol) {
  if (symbol == KindId::kNone) return;
  // For example, symbol 130 lands in word 2, bit 2. The vector grows to reach that word, and the
  // new words are zero.
  const std::size_t word = symbol >> 6;
  if (word >= words_.size()) words_.resize(word + 1, 0);
  const std::uint64_t bit = std::uint64_t{1} << (symbol & 63U);
  // The count rises only when the bit was clear, so inserting a duplicate leaves `size()`
  // unchanged.
  if ((words_[word] & bit) == 0) {
    words_[word] |= bit;
    ++count_;
  }
}

std::vector<TSSymbol> KindSet::ids() const {
  std::vector<TSSymbol> out;
  out.reserve(count_);
  for (std::size_t word = 0; word < words_.size(); ++word) {
    for (unsigned bit = 0; bit < 64; ++bit) {
      if ((words_[word] >> bit) & 1U) out.push_back(static_cast<TSSymbol>(word * 64 + bit));
    }
  }
  return out;
}

}  // namespace plugins::config
