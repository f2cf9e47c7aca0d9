#include "platform/text/escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Escape, ControlCharactersBecomeVisible) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain/path.py", "plain/path.py"},
      {"a\nb", "a\\nb"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"del\x7f", "del\\x7f"},
      {"next\xC2\x85line", "next\\u{85}line"},          // C1 NEL
      {"csi\xC2\x9b" "2J", "csi\\u{9b}2J"},              // C1 CSI
      {"\xC2\xA0nbsp \xC3\xA9", "\xC2\xA0nbsp \xC3\xA9"},  // not controls
      {"back\\slash", "back\\slash"},
      {"cut\xC2", "cut\xC2"},  // a lone lead byte is left alone
      {"raw\xff\n", "raw\xff\\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::escape_controls(c.in), c.out) << c.in;
    EXPECT_EQ(text::has_controls(c.in), c.in != c.out) << c.in;
  }
}

// Characters that reorder the text around them or take no room would show a
// name other than the one on disk: "evil", U+202E, "cod.py" reads as
// "evilyp.doc". They are written as their code points; their neighbours in
// UTF-8, and the same bytes cut short, pass unchanged.
TEST(Escape, DirectionAndZeroWidthCharactersBecomeVisible) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"evil\u202Ecod.py", "evil\\u{202e}cod.py"},
      {"\u202A\u202B\u202C\u202D", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\u2066a\u2067b\u2068c\u2069", "\\u{2066}a\\u{2067}b\\u{2068}c\\u{2069}"},
      {"l\u200Er\u200F", "l\\u{200e}r\\u{200f}"},
      {"arabic\u061Cmark", "arabic\\u{61c}mark"},
      {"zero\u200Bwidth\u200C\u200D", "zero\\u{200b}width\\u{200c}\\u{200d}"},
      {"\uFEFFbom\uFEFF", "\\u{feff}bom\\u{feff}"},
      {"mixed\u202E\n\xC2\x85", "mixed\\u{202e}\\n\\u{85}"},
      // Neighbours that print, or are plain white space.
      {"\u200A\u2010\u2029\u202F\u2065\u206A", "\u200A\u2010\u2029\u202F\u2065\u206A"},
      {"\u061B\u061D\uFEFE\u00AD\u00C2", "\u061B\u061D\uFEFE\u00AD\u00C2"},
      // A sequence cut short at the end of the text.
      {"cut\xE2\x80", "cut\xE2\x80"},
      {"cut\xEF\xBB", "cut\xEF\xBB"},
      {"cut\xD8", "cut\xD8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::escape_controls(c.in), c.out) << c.in;
    EXPECT_EQ(text::has_controls(c.in), c.in != c.out) << c.in;
  }
}

TEST(Escape, ShownPathRepairsThenEscapes) {
  EXPECT_EQ(text::shown_path(std::filesystem::path("dir/a\xff\nb.py")), "dir/a\xEF\xBF\xBD\\nb.py");
}

}  // namespace
