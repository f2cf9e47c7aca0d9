// Control characters made visible. Text that came from outside (a file name,
// a configuration value, a command-line argument, a document a checkout
// names) and is shown on a terminal, in a CI log or in a prompt for an AI
// assistant must not break its line, steer the terminal or hide words from
// the reader: a line break in a file name would start a line of its own,
// which a CI runner may read as a command; an escape sequence can retitle
// the window or make a link; a bidirectional control shows the name's
// letters in another order ("evil", U+202E, "cod.py" reads as "evilyp.doc");
// a character that takes no room carries words nobody sees.
//
// One escape serves every such text. The characters it escapes:
// - C0 controls and DEL;
// - C1 controls, U+0080 to U+009F (NEL, U+0085, among them);
// - the line and paragraph separators U+2028 and U+2029;
// - the characters that steer the direction of text: U+061C, U+200E,
//   U+200F, U+202A to U+202E and U+2066 to U+2069;
// - every format character but the prepended concatenation marks (which
//   are drawn over the digits after them): the interlinear annotation
//   characters U+FFF9 to U+FFFB and the Egyptian hieroglyph format
//   controls U+13430 to U+1343F among them;
// - the object replacement character U+FFFC, which draws nothing of its own;
// - every default-ignorable code point of Unicode (the table comes from
//   its data, unicode_tables.hpp): the characters that take no room (the
//   zero-width space, the joiners, the word joiner, U+FEFF, the soft
//   hyphen, the combining grapheme joiner, the Hangul fillers, the
//   variation selectors, the tag characters U+E0000 to U+E0FFF, …);
// but for those that ordinary writing needs where they stand (joining.hpp):
// a joiner next to a virama, between two letters of a script whose letters
// join, at the end of a word after a letter that joins the next, or
// between two emoji; a zero-width space between two words of Khmer, Lao,
// Myanmar or Thai; one variation selector after a character that takes it
// (a pair Unicode lists, an emoji, a CJK ideograph, an Egyptian hieroglyph
// it turns); an Egyptian format control between two hieroglyphs; the
// Mongolian vowel separator before a final a or e; the combining grapheme
// joiner between two Hebrew marks; the tags of the flags of England,
// Scotland and Wales. It escapes too a combining mark that repeats the mark
// before it on its base, and the marks past thirty on one base, counting
// across a hidden character that stays.
// Every character but a C0 control or DEL is written "\u{…}": its code
// point's hex digits in lower case, no leading zeros ("\u{202e}",
// "\u{85}"). How C0 and DEL are written depends on the form (below).
// Everything else, invalid UTF-8 included, passes unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace text {

enum class EscapeForm {
  // A text shown as it is within a line: C0 and DEL as "\n", "\r", "\t" or
  // "\xHH"; a backslash is not doubled.
  display,
  // A value quoted in a message: between double quotes, with `"` and `\`
  // escaped by a backslash, NUL, tab, carriage return and line feed as "\0",
  // "\t", "\r" and "\n", any other C0 control or DEL as "\u{…}".
  quoted,
};

struct EscapeOptions {
  EscapeForm form = EscapeForm::display;
  // A text of several lines (a document, a prompt, a description): line
  // feeds, tabs and a carriage return right before a line feed stay as
  // they are.
  bool multi_line = false;
};

inline constexpr EscapeOptions kMultiLine{EscapeForm::display, true};

// Whether a character above U+007F is one of those above (C1, a line or
// paragraph separator, a format character, U+FFFC, a default-ignorable
// code point), wherever it stands, those that writing keeps included; the
// combining marks are not. JSON writes each of them as a "\u" escape
// (platform/json/writer.hpp).
bool is_hidden(char32_t cp);

// Whether `s` holds a C0 control, DEL or a character `is_hidden` names,
// wherever it stands (those that writing keeps included): what a name that
// must read and type back as it is (an identifier) may not hold. Invalid
// UTF-8 is not looked at.
bool holds_hidden(std::string_view s);
// The first such character of `s`, if any.
std::optional<char32_t> first_hidden(std::string_view s);

// Whether `s` holds a character that escape_controls would escape (in the
// given form; `"` and `\` count only for the quoted form).
bool has_controls(std::string_view s);
bool has_controls(std::string_view s, const EscapeOptions& options);

// `s` with its control characters escaped, on one line.
std::string escape_controls(std::string_view s);
std::string escape_controls(std::string_view s, const EscapeOptions& options);

// Appends `s` to `out` with its control characters escaped.
void append_escaped(std::string& out, std::string_view s);
void append_escaped(std::string& out, std::string_view s, const EscapeOptions& options);

// `s` between double quotes in the quoted form.
std::string quoted(std::string_view s);

// A path as a message shows it: its bytes repaired as UTF-8, then its
// control characters escaped.
std::string shown_path(const std::filesystem::path& path);

// A name as a message shows it where names that differ only in bytes that
// are no UTF-8 must be told apart: each such byte as "\x" and two hex
// digits in lower case ("bad\xfex.py"), the rest escaped as
// escape_controls escapes it.
std::string shown_bytes(std::string_view s);

}  // namespace text
