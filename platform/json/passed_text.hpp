// A long JSON text read once from its start, whose pages the decoding has
// passed (less a margin) are given back to the system as it goes, so that
// decoding a large document costs its records and a piece of its text, not
// the whole text beside them. Only a text of kGiveBackFrom bytes or more is
// given back: the allocator holds one that large in a mapping of its own.
// What was given back reads as zeros; a caller that must look at the text
// again reads it again from where it came.
#pragma once

#include <cstddef>
#include <string>

#include "platform/json/input.hpp"

namespace jsonio {

class PassedText {
 public:
  static constexpr std::size_t kGiveBackFrom = std::size_t{32} << 20;
  // How far the decoding comes between two gives back, and how much of
  // what it passed is kept.
  static constexpr std::size_t kStep = std::size_t{8} << 20;
  static constexpr std::size_t kMargin = std::size_t{1} << 20;

  explicit PassedText(std::string& text);

  // Has `in`, which reads the text, give back what it passes, where the
  // text is long enough to be worth it.
  void follow(TextInput& in);
  // Whether any of the text has been given back.
  bool given_back() const { return given_ > 0; }

  // Everything before `offset` has been read for good.
  void pass(std::size_t offset);

 private:
  std::string& text_;
  std::size_t page_;
  std::size_t given_ = 0;  // the text before this offset is given back
};

}  // namespace jsonio
