/*
 * Gives memory pages of a decoded text prefix back through madvise, driven by the callback that
 * follow registers on a TextInput.
 */
#include "platform/json/passed_text.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace jsonio {

PassedText::PassedText(std::string& text) : text_(text) {
  const long page = ::sysconf(_SC_PAGESIZE);
  page_ = page > 0 ? static_cast<std::size_t>(page) : 0;
}

void PassedText::follow(TextInput& in) {
  if (text_.size() < kGiveBackFrom || page_ == 0) return;
  in.on_passed(kStep, [this](std::size_t offset) { pass(offset); });
}

void PassedText::pass(std::size_t offset) {
  if (offset <= kMargin || page_ == 0) return;
  const auto start = reinterpret_cast<std::uintptr_t>(text_.data());
  // Only whole pages are given back: from rounds up past what was given already, to rounds down
  // from offset less the margin.
  const std::uintptr_t from = (start + given_ + page_ - 1) / page_ * page_;
  const std::uintptr_t to = (start + offset - kMargin) / page_ * page_;
  if (to <= from) return;
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  given_ = to - start;
}

}  // namespace jsonio
