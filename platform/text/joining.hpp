// The characters that take no room but that ordinary writing needs. The
// escape of texts shown to people (escape.hpp) makes every character that
// takes no room visible, but for these, where they stand as writing uses
// them:
// - a joiner that joins: U+200D between two emoji of one sequence (the
//   family "man, ZWJ, woman, ZWJ, girl"; an emoji before the joiner may
//   carry a variation selector, and a skin tone is an emoji of its own);
//   U+200C or U+200D between two letters or marks of one script that
//   writes with joiners (a Persian word, a Hindi conjunct). Never one at
//   the start or end of a text, beside a space, beside an ASCII character
//   (`ad<U+200D>min` must not pass for `admin`) or beside another joiner;
// - an emoji tag sequence: U+1F3F4, one to seven tag letters or digits (a
//   region and subdivision, "gbeng" for England), U+E007F; every other tag
//   character stays escaped.
// Variation selectors are no characters the escape touches.
//
// The tables below are data: the report page's escape holds the same ones
// (viewer/assets/utils.js), and the tests of both read one file of cases and
// ranges (platform/text/tests/escape_cases.txt), so the two cannot differ.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace text {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// A range of letters and marks of a script that writes with joiners.
struct ScriptRange {
  char32_t first;
  char32_t last;
  std::string_view script;
};

inline constexpr char32_t kZeroWidthNonJoiner = 0x200C;
inline constexpr char32_t kZeroWidthJoiner = 0x200D;
inline constexpr char32_t kTagBase = 0x1F3F4;   // WAVING BLACK FLAG
inline constexpr char32_t kCancelTag = 0xE007F;
inline constexpr std::size_t kMaxFlagTags = 7;  // two or three for the region, up to four for the subdivision

// The scripts whose writing joins with U+200C and U+200D, in code point order.
std::span<const ScriptRange> joining_scripts();
// The emoji that U+200D joins into one sequence, in code point order.
std::span<const CodeRange> emoji_ranges();
// Variation selectors, passed over on the way back from a joiner.
std::span<const CodeRange> variation_selectors();

// Whether the joiner (U+200C or U+200D) of `length` bytes at `pos` joins
// the characters around it.
bool joiner_joins(std::string_view s, std::size_t pos, std::size_t length, char32_t joiner);

// When the tag character at `pos` begins the tags of an emoji tag sequence
// (U+1F3F4 right before it): the length in bytes of its tags, the cancel
// tag included; else 0.
std::size_t flag_tags_length(std::string_view s, std::size_t pos);

}  // namespace text
