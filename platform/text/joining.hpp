// What ordinary writing needs of the characters that draw nothing of their
// own. The escape of texts shown to people (escape.hpp) makes every hidden
// character visible, but for these, where they stand as writing uses them:
// - a joiner (U+200C, U+200D) right after a virama, whatever follows it (a
//   half form "क्<ZWJ>ष", a Malayalam chillu "അവന്<ZWJ>" at the end of a
//   word, a Kannada ZWNJ after a virama);
// - a joiner right before a virama, after a letter of the virama's script
//   (the Bengali ya-phala "র<ZWJ>্য");
// - a joiner between two letters or marks of one script whose letters join
//   (Arabic, Syriac, Mongolian, N'Ko and their kind: a Persian ZWNJ);
// - U+200D after a letter that joins the letter after it, past its marks
//   (a letter shown in its initial form on its own, "بَ<ZWJ>");
// - U+200D between two emoji (Extended_Pictographic), the emoji before it
//   carrying one variation selector or skin tone at most;
// - U+200B after a letter or mark of Khmer, Lao, Myanmar or Thai and before
//   a letter of the same script, which part words with it (a word starts
//   with a letter, so a space before a mark parts nothing);
// - one variation selector right after a character that takes it: a pair
//   Unicode's StandardizedVariants.txt lists (U+2229 U+FE00, a Myanmar
//   letter with U+FE00, a Mongolian letter with its free variation
//   selector), U+FE0E or U+FE0F after an emoji, U+E0100 to U+E01EF after a
//   unified CJK ideograph, U+FE00 to U+FE02 after an Egyptian hieroglyph,
//   which they turn by 90, 180 or 270 degrees;
// - an Egyptian hieroglyph format control between two hieroglyphs (a
//   quadrat), the first perhaps turned by its selector;
// - the Mongolian vowel separator U+180E after a letter (and its one free
//   variation selector) and before a final a or e ("ᠬᠠᠷ<U+180E>ᠠ");
// - the combining grapheme joiner U+034F between two Hebrew marks, which
//   keeps Biblical Hebrew's vowels in the order written;
// - the tags of the emoji tag sequences Unicode recommends (the flags of
//   England, Scotland and Wales), whole.
// Anything else hidden is escaped: a second selector, a selector after a
// character no list pairs it with, a joiner that joins nothing (between two
// marks among them), every other tag; and any hidden character right after
// a character the escape shows escaped.
//
// Combining marks draw on the character before them: a mark that repeats
// the one before it on the same base draws over it unseen, and marks
// without end carry what nobody reads. A mark is escaped when, after
// canonical decomposition, it repeats the mark before it on its base
// (U+0341 is U+0301, and "é" ends in U+0301), and past Unicode's
// stream-safe limit of 30 marks on one base. The marks on either side of a
// hidden character that stays are marks on one base ("آ<U+200D><U+0653>"
// repeats the madda of "آ"), and a hidden character that writing would
// keep before a mark escaped so is escaped with it.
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

// The most combining marks one base carries, as Unicode's stream-safe text
// format bounds them.
inline constexpr unsigned kMaxMarks = 30;

// How many bytes from `pos`, the hidden character `cp` of `length` bytes,
// stay as they are because writing needs them there (`length`, or the
// length of a flag's tags); 0 when it is escaped. The characters before
// `pos`, back to the base of the marks right before it, are those the
// escape keeps.
std::size_t kept_length(std::string_view s, std::size_t pos, char32_t cp, std::size_t length);

// Whether `cp` is a combining mark that is no hidden character.
bool is_mark(char32_t cp);

// The marks on one base so far, counted and compared after canonical
// decomposition.
class MarkRun {
 public:
  // A run on the character `base` (0: none, or one that is no base): the
  // marks its decomposition ends in ("é" ends in one, U+0301).
  void start(char32_t base);
  // Adds the mark `mark`; true when it is escaped: it repeats the mark
  // before it, or it passes kMaxMarks.
  bool add(char32_t mark);

 private:
  unsigned marks_ = 0;
  char32_t last_ = 0;
};

}  // namespace text
