#include "platform/text/joining.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "platform/text/escape.hpp"
#include "platform/text/prefilter.hpp"
#include "platform/text/unicode_tables.hpp"
#include "platform/text/utf8.hpp"

namespace text {
namespace {

template <typename Range>
const Range* find_range(std::span<const Range> ranges, char32_t cp) {
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                   [](char32_t c, const Range& r) { return c < r.first; });
  if (it == ranges.begin()) return nullptr;
  const Range& r = *(it - 1);
  return cp <= r.last ? &r : nullptr;
}

bool in_ranges(std::span<const unicode::Range> ranges, char32_t cp) { return find_range(ranges, cp) != nullptr; }

// The script a table gives `cp`, empty when it has none.
std::string_view script_in(std::span<const unicode::ScriptRange> ranges, char32_t cp) {
  const auto* r = find_range(ranges, cp);
  return r == nullptr ? std::string_view{} : r->script;
}

char32_t code_point_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  const std::size_t n = sequence_length(s, pos);
  return n == 0 ? 0 : decode_at(s, pos, n);
}

constexpr std::string_view kEgyptian = "Egyptian_Hieroglyphs";
// U+FE00 to U+FE02 turn an Egyptian hieroglyph by 90, 180 or 270 degrees.
constexpr char32_t kLastRotation = 0xFE02;

bool is_hieroglyph(char32_t cp) { return script_in(unicode::kScripts, cp) == kEgyptian && !is_mark(cp); }

// Whether the variation selector `cp` at `pos` follows a character that
// takes it.
bool selector_kept(std::string_view s, std::size_t pos, char32_t cp) {
  const char32_t base = char_before(s, pos).cp;
  if (base == 0 || is_hidden(base)) return false;
  if (cp == 0xFE0E || cp == 0xFE0F) return in_ranges(unicode::kEmoji, base);
  if (cp >= 0xE0100 && cp <= 0xE01EF) return in_ranges(unicode::kIdeographs, base);
  // A hieroglyph turned by 90, 180 or 270 degrees.
  if (cp >= 0xFE00 && cp <= kLastRotation && is_hieroglyph(base)) return true;
  const unicode::Variant pair{base, cp};
  return std::binary_search(std::begin(unicode::kVariants), std::end(unicode::kVariants), pair,
                            [](const unicode::Variant& a, const unicode::Variant& b) {
                              return a.base != b.base ? a.base < b.base : a.selector < b.selector;
                            });
}

// Whether `cp` ends a word before it: the end of the text (0), or an ASCII
// space, punctuation mark or symbol.
bool ends_word(char32_t cp) {
  return cp == 0 || (cp < 0x80 && !(cp >= '0' && cp <= '9') && !((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z'));
}

// The letter under the marks that end with `before` (`before` itself when
// it is no mark); 0 when there is none.
char32_t letter_under_marks(std::string_view s, CharBefore before) {
  for (unsigned n = 0; before.cp != 0 && is_mark(before.cp); ++n) {
    if (n > kMaxMarks) return 0;
    before = char_before(s, before.start);
  }
  return before.cp;
}

bool joiner_joins(std::string_view s, std::size_t pos, std::size_t length, char32_t joiner) {
  const CharBefore before = char_before(s, pos);
  if (before.cp == 0) return false;
  const char32_t after = code_point_at(s, pos + length);
  if (is_mark(before.cp) && is_mark(after)) return false;  // between two marks it joins nothing
  if (!script_in(unicode::kViramas, before.cp).empty()) return true;  // after a virama, whatever follows
  if (after != 0) {
    if (const auto* virama = find_range<unicode::ScriptRange>(unicode::kViramas, after); virama != nullptr) {
      return script_in(unicode::kScripts, before.cp) == virama->script;
    }
    // The letter or emoji before the joiner, past the one selector or skin
    // tone it carries.
    char32_t base = before.cp;
    if ((in_ranges(unicode::kSelectors, base) && selector_kept(s, before.start, base)) ||
        (joiner == kZeroWidthJoiner && in_ranges(unicode::kModifiers, base))) {
      base = char_before(s, before.start).cp;
    }
    const bool emoji = in_ranges(unicode::kPictographic, base) && in_ranges(unicode::kPictographic, after);
    if (joiner == kZeroWidthJoiner && emoji) return true;
    const std::string_view left = script_in(unicode::kJoining, base);
    if (!left.empty() && left == script_in(unicode::kJoining, after)) return true;
  }
  // U+200D at the end of a word gives a letter that joins the letter after
  // it the form it takes there: a letter shown in that form on its own.
  return joiner == kZeroWidthJoiner && ends_word(after) && in_ranges(unicode::kJoinsNext, letter_under_marks(s, before));
}

constexpr char32_t kMongolianA = 0x1820;
constexpr char32_t kMongolianE = 0x1821;
constexpr char32_t kMongolianVowelSeparator = 0x180E;
constexpr char32_t kCombiningGraphemeJoiner = 0x034F;

// A letter of the Mongolian script (Todo, Sibe, Manchu and Ali Gali ones
// among them), no punctuation or digit.
bool is_mongolian_letter(char32_t cp) {
  return cp >= kMongolianA && script_in(unicode::kJoining, cp) == "Mongolian" && !is_mark(cp);
}

bool is_word_space_script(std::string_view script) {
  return script == "Khmer" || script == "Lao" || script == "Myanmar" || script == "Thai";
}

// A word of these scripts ends in a letter or a mark and starts with a
// letter: a zero-width space before a mark parts nothing.
bool space_parts_words(std::string_view s, std::size_t pos, std::size_t length) {
  const std::string_view left = script_in(unicode::kScripts, char_before(s, pos).cp);
  const char32_t after = code_point_at(s, pos + length);
  return is_word_space_script(left) && !is_mark(after) && left == script_in(unicode::kScripts, after);
}

// The length of the tags of a recommended emoji tag sequence that start at
// `pos`, right after its base; else 0.
std::size_t flag_tags_length(std::string_view s, std::size_t pos) {
  if (char_before(s, pos).cp != kTagBase) return 0;
  for (const auto& flag : unicode::kFlags) {
    std::size_t i = pos;
    bool same = true;
    for (std::size_t k = 1; same && k < std::size(flag); ++k) {
      same = code_point_at(s, i) == flag[k];
      i += 4;  // every tag is four bytes long
    }
    if (same) return i - pos;
  }
  return 0;
}

// Whether the Egyptian hieroglyph format control at `pos` stands between
// two hieroglyphs.
bool control_joins_signs(std::string_view s, std::size_t pos, std::size_t length) {
  CharBefore before = char_before(s, pos);
  // A sign turned by its selector stands in a quadrat as any other.
  if (before.cp >= 0xFE00 && before.cp <= kLastRotation && selector_kept(s, before.start, before.cp)) {
    before = char_before(s, before.start);
  }
  const char32_t after = code_point_at(s, pos + length);
  return script_in(unicode::kScripts, before.cp) == kEgyptian && !is_mark(after) && script_in(unicode::kScripts, after) == kEgyptian;
}

// Whether the Mongolian vowel separator at `pos` stands where Mongolian
// spells with it: after a letter (and the one free variation selector it
// may carry), before a final a or e, which then takes its separated form.
bool separator_parts_vowel(std::string_view s, std::size_t pos, std::size_t length) {
  CharBefore before = char_before(s, pos);
  if (in_ranges(unicode::kSelectors, before.cp) && selector_kept(s, before.start, before.cp)) before = char_before(s, before.start);
  const char32_t vowel = code_point_at(s, pos + length);
  if (!is_mongolian_letter(before.cp) || (vowel != kMongolianA && vowel != kMongolianE)) return false;
  return !is_mongolian_letter(code_point_at(s, pos + length + 3));  // both vowels are three bytes long
}

// Whether the combining grapheme joiner at `pos` stands between two marks of
// a script that orders its marks with it: Biblical Hebrew writes a vowel
// after another on one letter so, and no normalisation may swap them.
bool joiner_orders_marks(std::string_view s, std::size_t pos, std::size_t length) {
  constexpr std::string_view kHebrew = "Hebrew";
  const char32_t before = char_before(s, pos).cp;
  const char32_t after = code_point_at(s, pos + length);
  return is_mark(before) && is_mark(after) && script_in(unicode::kScripts, before) == kHebrew &&
         script_in(unicode::kScripts, after) == kHebrew;
}

// The row of `rows`, sorted by `key`, whose key is `cp`; null when there is
// none. Most characters of the Basic Multilingual Plane are told apart by
// one bit of `bmp`.
template <typename Row, std::size_t N>
const Row* row_of(const Row (&rows)[N], char32_t Row::*key, const BmpBits& bmp, char32_t cp) {
  if (cp < 0x10000 && !in_bmp_bits(bmp, cp)) return nullptr;
  const auto* it = std::lower_bound(std::begin(rows), std::end(rows), cp, [key](const Row& r, char32_t c) { return r.*key < c; });
  return it != std::end(rows) && (*it).*key == cp ? it : nullptr;
}

// The keys of `rows` below U+10000.
template <typename Row, std::size_t N>
constexpr BmpBits bmp_keys(const Row (&rows)[N], char32_t Row::*key) {
  BmpBits bits{};
  for (const Row& r : rows) {
    if (r.*key < 0x10000) bits[r.*key / 64] |= std::uint64_t{1} << (r.*key % 64);
  }
  return bits;
}

// The marks a mark comes to under canonical decomposition, when they are
// not the mark itself.
const unicode::MarkDecomposition* mark_decomposition(char32_t mark) {
  static constexpr BmpBits kBmp = bmp_keys(unicode::kMarkDecompositions, &unicode::MarkDecomposition::mark);
  return row_of(unicode::kMarkDecompositions, &unicode::MarkDecomposition::mark, kBmp, mark);
}

// The marks the canonical decomposition of a character that is no mark
// ends in, when it ends in any.
const unicode::TrailingMarks* trailing_marks(char32_t base) {
  static constexpr BmpBits kBmp = bmp_keys(unicode::kTrailingMarks, &unicode::TrailingMarks::base);
  return row_of(unicode::kTrailingMarks, &unicode::TrailingMarks::base, kBmp, base);
}

}  // namespace

std::size_t kept_length(std::string_view s, std::size_t pos, char32_t cp, std::size_t length) {
  if (cp == kZeroWidthJoiner || cp == kZeroWidthNonJoiner) return joiner_joins(s, pos, length, cp) ? length : 0;
  if (cp == kZeroWidthSpace) return space_parts_words(s, pos, length) ? length : 0;
  if (in_ranges(unicode::kSelectors, cp)) return selector_kept(s, pos, cp) ? length : 0;
  if (cp >= 0xE0000 && cp <= 0xE007F) return flag_tags_length(s, pos);
  if (in_ranges(unicode::kQuadratControls, cp)) return control_joins_signs(s, pos, length) ? length : 0;
  if (cp == kMongolianVowelSeparator) return separator_parts_vowel(s, pos, length) ? length : 0;
  if (cp == kCombiningGraphemeJoiner) return joiner_orders_marks(s, pos, length) ? length : 0;
  return 0;
}

bool is_mark(char32_t cp) {
  static constexpr BmpBits kBmp = bmp_bits_of(unicode::kMarks);
  static constexpr BlockBits kBlocks = blocks_of(unicode::kMarks);
  if (cp < 0x10000) return in_bmp_bits(kBmp, cp);
  return cp < 0x110000 && in_blocks(kBlocks, cp) && in_ranges(unicode::kMarks, cp);
}

void MarkRun::start(char32_t base) {
  marks_ = 0;
  last_ = 0;
  if (base == 0 || is_mark(base)) return;
  if (const auto* t = trailing_marks(base); t != nullptr) {
    marks_ = t->marks;
    last_ = t->last;
  }
}

bool MarkRun::add(char32_t mark) {
  char32_t first = mark;
  char32_t last = mark;
  unsigned count = 1;
  if (const auto* d = mark_decomposition(mark); d != nullptr) {
    first = d->first;
    last = d->last;
    count = d->marks;
  }
  const bool repeats = first == last_;
  marks_ += count;
  last_ = last;
  return repeats || marks_ > kMaxMarks;
}

}  // namespace text
