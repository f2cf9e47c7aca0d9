// The hidden characters that ordinary writing needs. The escape of texts
// shown to people (escape.hpp) makes every character that takes no room
// visible, but for these, where they stand as writing uses them:
// - a joiner (U+200C, U+200D) right after a virama, whatever follows it (a
//   half form "क्<ZWJ>ष", a Malayalam chillu "അവന്<ZWJ>" at the end of a
//   word, a Kannada ZWNJ after a virama);
// - a joiner right before a virama, after a letter of the virama's script
//   (the Bengali ya-phala "র<ZWJ>্য");
// - a joiner between two letters or marks of one script whose letters join
//   (Arabic, Syriac, Mongolian, N'Ko and their kind: a Persian ZWNJ);
// - U+200D between two emoji (Extended_Pictographic), the emoji before it
//   carrying one variation selector or skin tone at most;
// - U+200B between two letters of Khmer, Lao, Myanmar or Thai, which part
//   words with it;
// - one variation selector right after a character that takes one: U+FE0E
//   or U+FE0F after an emoji, U+FE00 to U+FE0D after any character but a
//   space, a control or another hidden character, U+E0100 to U+E01EF after
//   a unified CJK ideograph, a Mongolian free variation selector after a
//   Mongolian letter;
// - the tags of the emoji tag sequences Unicode recommends (the flags of
//   England, Scotland and Wales), whole.
// Anything else hidden is escaped: a second selector, a joiner that joins
// nothing, every other tag.
//
// The tables come from Unicode's data files (unicode_tables.hpp, written by
// scripts/unicode-tables); the report page's escape holds the same tables
// and the same rule (viewer/assets/utils.js), and the tests of both read one
// file of cases (platform/text/tests/escape_cases.txt).
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

inline constexpr char32_t kZeroWidthSpace = 0x200B;
inline constexpr char32_t kZeroWidthNonJoiner = 0x200C;
inline constexpr char32_t kZeroWidthJoiner = 0x200D;
inline constexpr char32_t kTagBase = 0x1F3F4;  // WAVING BLACK FLAG

// How many bytes from `pos`, the hidden character `cp` of `length` bytes,
// stay as they are because writing needs them there (`length`, or the
// length of a flag's tags); 0 when it is escaped.
std::size_t kept_length(std::string_view s, std::size_t pos, char32_t cp, std::size_t length);

}  // namespace text
