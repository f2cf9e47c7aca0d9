/*
 * Builds SharedText values, packing a text of up to kInlineMax bytes into the word itself and
 * placing longer ones in one heap block of count, size and characters. A block is freed when its
 * count drops to zero. SharedTexts interns texts so that equal ones share a single block.
 */
#include "plugin-api/shared_text.hpp"

#include <bit>
#include <cstring>
#include <new>
#include <ostream>

namespace api {

static_assert(std::endian::native == std::endian::little, "a short text's length is the word's lowest byte");
static_assert(alignof(std::max_align_t) >= 2, "a block's address leaves the lowest bit clear");

SharedText::SharedText(std::string_view text) {
  if (text.empty()) return;
  if (text.size() <= kInlineMax) {
    unsigned char bytes[sizeof(std::uintptr_t)] = {};
    // For "uses", byte 0 is 4<<1|1 = 9, followed by u, s, e, s and zeros. On little-endian, byte 0
    // becomes the word's lowest bits, as the assertion requires.
    bytes[0] = static_cast<unsigned char>(text.size() << 1 | kInline);
    std::memcpy(bytes + 1, text.data(), text.size());
    std::memcpy(&word_, bytes, sizeof word_);
    return;
  }
  // The characters follow the header directly and have no terminating null. The count starts at 1,
  // for this object.
  void* memory = ::operator new(sizeof(Block) + text.size());
  Block* b = new (memory) Block{1, text.size()};
  std::memcpy(reinterpret_cast<char*>(b + 1), text.data(), text.size());
  word_ = reinterpret_cast<std::uintptr_t>(b);
}

void SharedText::free_block() noexcept {
  Block* b = block();
  b->~Block();
  ::operator delete(b);
  // Leaves the object as the empty text.
  word_ = kInline;
}

std::ostream& operator<<(std::ostream& os, const SharedText& text) { return os << text.view(); }

SharedText SharedTexts::get(std::string_view text) {
  if (const auto found = texts_.find(text); found != texts_.end()) return *found;
  return *texts_.emplace(text).first;
}

SharedText SharedTexts::get(const SharedText& text) {
  if (const auto found = texts_.find(text.view()); found != texts_.end()) return *found;
  // The inserted copy shares text's block, so the caller's characters become the pool's entry.
  return *texts_.insert(text).first;
}

}  // namespace api
