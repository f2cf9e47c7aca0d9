/*
 * Measures Unicode white space at the front of UTF-8 text by reading its first one to three bytes,
 * without decoding a code point. skip_space repeats that measure until it finds no space.
 */
#include "platform/text/space.hpp"

namespace text {

std::size_t space_length(std::string_view s) {
  if (s.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
  // Bytes below 0xC2 give 0 here. These are the ASCII non-spaces, continuation bytes and the
  // overlong leads C0 and C1.
  if (b0 < 0xc2 || s.size() < 2) return 0;
  const unsigned char b1 = byte(1);
  if (b0 == 0xc2) return b1 == 0x85 || b1 == 0xa0 ? 2 : 0;  // U+0085, U+00A0
  if (s.size() < 3) return 0;
  const unsigned char b2 = byte(2);
  switch (b0) {
    case 0xe1:  // U+1680
      return b1 == 0x9a && b2 == 0x80 ? 3 : 0;
    case 0xe2:  // U+2000 to U+200A, U+2028, U+2029, U+202F; U+205F
      // A third byte from 0x80 to 0x8A is U+2000 to U+200A.
      if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf ? 3 : 0;
      return b1 == 0x81 && b2 == 0x9f ? 3 : 0;
    case 0xe3:  // U+3000
      return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

std::string_view skip_space(std::string_view s) {
  while (const std::size_t n = space_length(s)) s.remove_prefix(n);
  return s;
}

}  // namespace text
