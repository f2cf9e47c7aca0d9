#include "platform/text/joining.hpp"

#include <algorithm>
#include <span>

#include "platform/text/escape.hpp"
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

bool is_space_or_control(char32_t cp) { return cp < 0x21 || cp == 0x7F || in_ranges(unicode::kSpaces, cp); }

bool is_mongolian_selector(char32_t cp) { return (cp >= 0x180B && cp <= 0x180D) || cp == 0x180F; }

// Whether the variation selector `cp` at `pos` follows a character that
// takes it.
bool selector_kept(std::string_view s, std::size_t pos, char32_t cp) {
  const char32_t base = char_before(s, pos).cp;
  if (base == 0 || is_space_or_control(base) || is_hidden(base)) return false;
  if (cp == 0xFE0E || cp == 0xFE0F) return in_ranges(unicode::kEmoji, base);
  if (cp >= 0xFE00 && cp <= 0xFE0D) return true;
  if (cp >= 0xE0100 && cp <= 0xE01EF) return in_ranges(unicode::kIdeographs, base);
  return is_mongolian_selector(cp) && script_in(unicode::kScripts, base) == "Mongolian";
}

bool joiner_joins(std::string_view s, std::size_t pos, std::size_t length, char32_t joiner) {
  const CharBefore before = char_before(s, pos);
  if (before.cp == 0) return false;
  if (!script_in(unicode::kViramas, before.cp).empty()) return true;  // after a virama, whatever follows
  const char32_t after = code_point_at(s, pos + length);
  if (after == 0) return false;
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
  return !left.empty() && left == script_in(unicode::kJoining, after);
}

bool is_word_space_script(std::string_view script) {
  return script == "Khmer" || script == "Lao" || script == "Myanmar" || script == "Thai";
}

bool space_parts_words(std::string_view s, std::size_t pos, std::size_t length) {
  const std::string_view left = script_in(unicode::kScripts, char_before(s, pos).cp);
  return is_word_space_script(left) && left == script_in(unicode::kScripts, code_point_at(s, pos + length));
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

}  // namespace

std::size_t kept_length(std::string_view s, std::size_t pos, char32_t cp, std::size_t length) {
  if (cp == kZeroWidthJoiner || cp == kZeroWidthNonJoiner) return joiner_joins(s, pos, length, cp) ? length : 0;
  if (cp == kZeroWidthSpace) return space_parts_words(s, pos, length) ? length : 0;
  if (in_ranges(unicode::kSelectors, cp)) return selector_kept(s, pos, cp) ? length : 0;
  if (cp >= 0xE0000 && cp <= 0xE007F) return flag_tags_length(s, pos);
  return 0;
}

}  // namespace text
