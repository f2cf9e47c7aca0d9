#include "platform/text/escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
  std::string in;
  std::string out;
};

// Each case in the one-line display form; has_controls agrees with it.
void expect_display(const EscapeCase& c) {
  EXPECT_EQ(text::escape_controls(c.in), c.out) << c.in;
  EXPECT_EQ(text::has_controls(c.in), c.in != c.out) << c.in;
}

TEST(Escape, ControlCharactersBecomeVisible) {
  const EscapeCase cases[] = {
      {"plain/path.py", "plain/path.py"},
      {"a\nb", "a\\nb"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"\x1b]8;;http://x\x07link\x1b]8;;\x07", "\\x1b]8;;http://x\\x07link\\x1b]8;;\\x07"},  // OSC 8 link
      {"del\x7f", "del\\x7f"},
      {"next\xC2\x85line", "next\\u{85}line"},  // C1 NEL
      {"csi\xC2\x9b" "2J", "csi\\u{9b}2J"},      // C1 CSI
      {"\xC2\x80\xC2\x9f", "\\u{80}\\u{9f}"},
      {"\xC2\xA0nbsp \xC3\xA9", "\xC2\xA0nbsp \xC3\xA9"},  // not controls
      {"back\\slash \"q\"", "back\\slash \"q\""},
      {"cut\xC2", "cut\xC2"},  // a lone lead byte is left alone
      {"raw\xff\n", "raw\xff\\n"},
      {"\xC0\x8A", "\xC0\x8A"},  // an overlong line feed is no character: left alone
      {"", ""},
  };
  for (const auto& c : cases) expect_display(c);
}

// Characters that reorder the text around them, break a line without being
// a line feed, or take no room would show a text other than the one given:
// "evil", U+202E, "cod.py" reads as "evilyp.doc". They are written as their
// code points; their neighbours in UTF-8, and the same bytes cut short, pass
// unchanged.
TEST(Escape, DirectionLineAndZeroWidthCharactersBecomeVisible) {
  const EscapeCase cases[] = {
      {"evil\u202Ecod.py", "evil\\u{202e}cod.py"},
      {"\u202A\u202B\u202C\u202D", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\u2066a\u2067b\u2068c\u2069", "\\u{2066}a\\u{2067}b\\u{2068}c\\u{2069}"},
      {"l\u200Er\u200F", "l\\u{200e}r\\u{200f}"},
      {"arabic\u061Cmark", "arabic\\u{61c}mark"},
      {"line\u2028para\u2029", "line\\u{2028}para\\u{2029}"},
      {"zero\u200Bwidth\u200C\u200D", "zero\\u{200b}width\\u{200c}\\u{200d}"},
      {"\u2060\u2061\u2064\u2065\u206A\u206F", "\\u{2060}\\u{2061}\\u{2064}\\u{2065}\\u{206a}\\u{206f}"},
      {"mongolian\u180Evs", "mongolian\\u{180e}vs"},
      {"\uFEFFbom\uFEFF", "\\u{feff}bom\\u{feff}"},
      {"\uFFF9ann\uFFFA\uFFFB", "\\u{fff9}ann\\u{fffa}\\u{fffb}"},
      {"tag\U000E0001\U000E0041\U000E007F", "tag\\u{e0001}\\u{e0041}\\u{e007f}"},
      {"mixed\u202E\n\xC2\x85", "mixed\\u{202e}\\n\\u{85}"},
      // Neighbours that print, or are plain white space.
      {"\u200A\u2010\u2027\u202F\u205F\u2070", "\u200A\u2010\u2027\u202F\u205F\u2070"},
      {"\u061B\u061D\uFEFE\uFFEF\uFFFD\u00C2\U000E1000\U0001BCA4\U0001F600",
       "\u061B\u061D\uFEFE\uFFEF\uFFFD\u00C2\U000E1000\U0001BCA4\U0001F600"},
      // The rest of the default-ignorable code points: a Mongolian selector
      // and U+FFF8 after no base, the soft hyphen, a tag past U+E007F, an
      // ideographic selector after no ideograph.
      {"\u061B\u180D\u180F\uFFF8", "\u061B\\u{180d}\\u{180f}\\u{fff8}"},
      {"\u00AD\u00C2\U000E0080\U000E0100\U0001F600", "\\u{ad}\u00C2\\u{e0080}\\u{e0100}\U0001F600"},
      // A sequence cut short at the end of the text, or a surrogate.
      {"cut\xE2\x80", "cut\xE2\x80"},
      {"cut\xE2\x80\xAE", "cut\\u{202e}"},
      {"cut\xEF\xBB", "cut\xEF\xBB"},
      {"cut\xD8", "cut\xD8"},
      {"cut\xF3\xA0\x80", "cut\xF3\xA0\x80"},
      {"\xED\xA0\x80", "\xED\xA0\x80"},
  };
  for (const auto& c : cases) expect_display(c);
}

// A text of several lines keeps its line feeds, its tabs and a carriage
// return that ends a line; everything else is escaped as on one line.
TEST(Escape, MultiLineFormKeepsLineBreaksAndTabs) {
  const EscapeCase cases[] = {
      {"# Title\n\n\tindented\n", "# Title\n\n\tindented\n"},
      {"crlf\r\nends\r\n", "crlf\r\nends\r\n"},
      {"bare\rreturn", "bare\\rreturn"},
      {"ends\r", "ends\\r"},
      {"bell\x07\nesc\x1b[2J\n", "bell\\x07\nesc\\x1b[2J\n"},
      {"nel\xC2\x85ls\u2028ps\u2029", "nel\\u{85}ls\\u{2028}ps\\u{2029}"},
      {"rlo\u202E\nzw\u200B", "rlo\\u{202e}\nzw\\u{200b}"},
      {"vt\x0b" "ff\x0c", "vt\\x0bff\\x0c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::escape_controls(c.in, text::kMultiLine), c.out) << c.in;
    EXPECT_EQ(text::has_controls(c.in, text::kMultiLine), c.in != c.out) << c.in;
  }
  // The one-line form escapes what the multi-line form keeps.
  EXPECT_EQ(text::escape_controls("a\r\n\tb"), "a\\r\\n\\tb");
  std::string out = "> ";
  text::append_escaped(out, "x\n\x1b", text::kMultiLine);
  EXPECT_EQ(out, "> x\n\\x1b");
}

// The form of a value quoted in a message: within double quotes, `"` and
// `\` escaped, NUL as "\0", the other C0 controls as code points, and the
// same characters as the display form.
TEST(Escape, QuotedFormEscapesQuotesAndWritesCodePoints) {
  const EscapeCase cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("n\0\t\r\n", 5), "\"n\\0\\t\\r\\n\""},
      {"\x1b[1m\x01\x7f", "\"\\u{1b}[1m\\u{1}\\u{7f}\""},
      {"key\u202E\xC2\x85\u2028\u200B", "\"key\\u{202e}\\u{85}\\u{2028}\\u{200b}\""},
      {"h\xC3\xA9llo\xff", "\"h\xC3\xA9llo\xff\""},
      {"", "\"\""},
  };
  const text::EscapeOptions quoted{text::EscapeForm::quoted, false};
  for (const auto& c : cases) {
    EXPECT_EQ(text::quoted(c.in), c.out) << c.in;
    EXPECT_EQ(text::has_controls(c.in, quoted), c.out != "\"" + c.in + "\"") << c.in;
  }
  // Multi-line and quoted: line feeds and tabs kept, quotes still escaped.
  EXPECT_EQ(text::escape_controls("a\n\t\"\x1b", text::EscapeOptions{text::EscapeForm::quoted, true}),
            "a\n\t\\\"\\u{1b}");
}

TEST(Escape, ShownPathRepairsThenEscapes) {
  EXPECT_EQ(text::shown_path(std::filesystem::path("dir/a\xff\nb.py")), "dir/a\xEF\xBF\xBD\\nb.py");
  EXPECT_EQ(text::shown_path(std::filesystem::path("dir/\u202Efdp.exe")), "dir/\\u{202e}fdp.exe");
}

}  // namespace

// An identifier admits no hidden character at all: those the escape keeps
// where writing needs them count as well.
TEST(HoldsHidden, EveryHiddenCharacterWhereverItStands) {
  for (const char* s : {"a\tb", "a\x7f", "\x01", "a\xc2\x85", "ev\u202eil", "a\u200bb", "a\u00adb", "\ufeffx",
                        "\u0915\u094d\u200d\u0937", "a\ufe0f", "x\U000E0041"}) {
    EXPECT_TRUE(text::holds_hidden(s)) << s;
  }
  for (const char* s : {"", "sloc", "größe_日本", "a b-c.d", "bad\xff", "\u0301", "\u2295"}) {
    EXPECT_FALSE(text::holds_hidden(s)) << s;
  }
  EXPECT_EQ(text::first_hidden("ab\x01\u200b"), U'\x01');
  EXPECT_EQ(text::first_hidden("\xff\U0001F468\u200d\U0001F469\u202e"), U'\u200d');
  EXPECT_EQ(text::first_hidden("größe"), std::nullopt);
}

// Names that differ only in bytes that are no UTF-8 are told apart.
TEST(ShownBytes, InvalidBytesAsHexTheRestEscaped) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"bad\xfex.py", "bad\\xfex.py"},
      {"bad\xffx.py", "bad\\xffx.py"},
      {"\xe2\x82", "\\xe2\\x82"},
      {"caf\xc3\xa9 \xc3", "caf\xc3\xa9 \\xc3"},
      {"a\x1b\xfe\u202e", "a\\x1b\\xfe\\u{202e}"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::shown_bytes(c.in), c.out) << c.in;
}
