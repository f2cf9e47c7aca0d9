#include "platform/text/joining.hpp"

#include <algorithm>

#include "platform/text/utf8.hpp"

namespace text {
namespace {

constexpr ScriptRange kJoiningScripts[] = {
    {0x0610, 0x061A, "arabic"},     {0x0620, 0x065F, "arabic"},     {0x066E, 0x06D3, "arabic"},
    {0x06D5, 0x06DC, "arabic"},     {0x06DF, 0x06E8, "arabic"},     {0x06EA, 0x06EF, "arabic"},
    {0x06FA, 0x06FC, "arabic"},     {0x06FF, 0x06FF, "arabic"},     {0x0710, 0x074A, "syriac"},
    {0x074D, 0x074F, "syriac"},     {0x0750, 0x077F, "arabic"},     {0x07CA, 0x07F5, "nko"},
    {0x07FA, 0x07FA, "nko"},        {0x07FD, 0x07FD, "nko"},        {0x0860, 0x086A, "syriac"},
    {0x0870, 0x0887, "arabic"},     {0x0889, 0x088E, "arabic"},     {0x0898, 0x08E1, "arabic"},
    {0x08E3, 0x08FF, "arabic"},     {0x0900, 0x0963, "devanagari"}, {0x0971, 0x097F, "devanagari"},
    {0x0980, 0x09E3, "bengali"},    {0x09F0, 0x09F1, "bengali"},    {0x09FC, 0x09FC, "bengali"},
    {0x09FE, 0x09FE, "bengali"},    {0x0A01, 0x0A5E, "gurmukhi"},   {0x0A70, 0x0A75, "gurmukhi"},
    {0x0A81, 0x0AE3, "gujarati"},   {0x0AF9, 0x0AFF, "gujarati"},   {0x0B01, 0x0B63, "oriya"},
    {0x0B71, 0x0B71, "oriya"},      {0x0B82, 0x0BD7, "tamil"},      {0x0C00, 0x0C63, "telugu"},
    {0x0C80, 0x0C83, "kannada"},    {0x0C85, 0x0CE3, "kannada"},    {0x0CF1, 0x0CF3, "kannada"},
    {0x0D00, 0x0D4E, "malayalam"},  {0x0D54, 0x0D57, "malayalam"},  {0x0D5F, 0x0D63, "malayalam"},
    {0x0D7A, 0x0D7F, "malayalam"},  {0x0D81, 0x0DDF, "sinhala"},    {0x0DF2, 0x0DF3, "sinhala"},
    {0x1820, 0x1878, "mongolian"},  {0x1880, 0x18AA, "mongolian"},  {0xA8E0, 0xA8F7, "devanagari"},
    {0xA8FB, 0xA8FB, "devanagari"}, {0xA8FD, 0xA8FF, "devanagari"}, {0x10D00, 0x10D27, "hanifi rohingya"},
    {0x1E900, 0x1E94B, "adlam"},
};

// Miscellaneous symbols and dingbats (the heart, the gender signs, the
// staff of Aesculapius), the black square, and the planes of pictographs,
// skin tones among them.
constexpr CodeRange kEmoji[] = {{0x2600, 0x27BF}, {0x2B05, 0x2B55}, {0x1F000, 0x1FAFF}};

constexpr CodeRange kVariationSelectors[] = {
    {0x180B, 0x180D}, {0x180F, 0x180F}, {0xFE00, 0xFE0F}, {0xE0100, 0xE01EF}};

template <typename Range>
const Range* find_range(std::span<const Range> ranges, char32_t cp) {
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                   [](char32_t c, const Range& r) { return c < r.first; });
  if (it == ranges.begin()) return nullptr;
  const Range& r = *(it - 1);
  return cp <= r.last ? &r : nullptr;
}

bool in_ranges(std::span<const CodeRange> ranges, char32_t cp) { return find_range(ranges, cp) != nullptr; }

// The code point of the well-formed character that ends right before
// `end`, and where it starts; 0 when there is none.
char32_t code_point_before(std::string_view s, std::size_t end, std::size_t& start) {
  std::size_t i = end;
  while (i > 0 && end - i < 4) {
    --i;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      const std::size_t n = sequence_length(s, i);
      if (n == 0 || i + n != end) return 0;
      start = i;
      return decode_at(s, i, n);
    }
  }
  return 0;
}

// The code point of the character at `pos`, or 0.
char32_t code_point_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  const std::size_t n = sequence_length(s, pos);
  return n == 0 ? 0 : decode_at(s, pos, n);
}

bool is_flag_tag(char32_t cp) { return (cp >= 0xE0030 && cp <= 0xE0039) || (cp >= 0xE0061 && cp <= 0xE007A); }

}  // namespace

std::span<const ScriptRange> joining_scripts() { return kJoiningScripts; }
std::span<const CodeRange> emoji_ranges() { return kEmoji; }
std::span<const CodeRange> variation_selectors() { return kVariationSelectors; }

bool joiner_joins(std::string_view s, std::size_t pos, std::size_t length, char32_t joiner) {
  const char32_t after = code_point_at(s, pos + length);
  if (after < 0x80) return false;
  std::size_t start = pos;
  char32_t before = 0;
  do before = code_point_before(s, start, start);
  while (before != 0 && in_ranges(kVariationSelectors, before));
  if (before < 0x80) return false;
  if (joiner == kZeroWidthJoiner && in_ranges(kEmoji, before) && in_ranges(kEmoji, after)) return true;
  const ScriptRange* left = find_range<ScriptRange>(kJoiningScripts, before);
  const ScriptRange* right = find_range<ScriptRange>(kJoiningScripts, after);
  return left != nullptr && right != nullptr && left->script == right->script;
}

std::size_t flag_tags_length(std::string_view s, std::size_t pos) {
  std::size_t start = pos;
  if (code_point_before(s, pos, start) != kTagBase) return 0;
  std::size_t i = pos;
  for (std::size_t tags = 0; tags <= kMaxFlagTags; ++tags) {
    const char32_t cp = code_point_at(s, i);
    if (cp == kCancelTag && tags > 0) return i + 4 - pos;
    if (!is_flag_tag(cp)) return 0;
    i += 4;
  }
  return 0;
}

}  // namespace text
