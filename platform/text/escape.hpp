// Control characters made visible. Text that came from outside (a file name,
// a configuration value, a command-line argument) and is echoed in a line
// meant for people or for a CI log must not break that line or steer the
// terminal: a line break in a file name would start a line of its own, which
// a CI runner may read as a command, and a bidirectional control would show
// the name's letters in another order ("evil", U+202E, "cod.py" reads as
// "evilyp.doc"). Such text is written with every control character escaped:
// C0 and DEL as "\n", "\r", "\t" or "\xHH", C1 (U+0080 to U+009F) as
// "\u{HH}"; so are the characters that steer the direction of text or take
// no room at all: U+061C, U+200B to U+200F, U+202A to U+202E, U+2066 to
// U+2069 and U+FEFF, as "\u{…}" with the code point's hex digits, no
// leading zeros. Hex digits are in lower case. Everything else, invalid
// UTF-8 included, passes unchanged; a backslash is not doubled.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace text {

// Whether `s` holds a control character that escape_controls would escape.
bool has_controls(std::string_view s);

// `s` with its control characters escaped.
std::string escape_controls(std::string_view s);

// Appends `s` to `out` with its control characters escaped.
void append_escaped(std::string& out, std::string_view s);

// A path as a message shows it: its bytes repaired as UTF-8, then its
// control characters escaped.
std::string shown_path(const std::filesystem::path& path);

}  // namespace text
