// The syntax TOML 1.1 adds, written the TOML 1.0 way, for the parser, which
// reads TOML 1.0 (its own switch for newer syntax is a build-wide setting
// that also admits syntax no TOML version has, and changes how keys are
// written back).
//
// What is rewritten:
//  * an inline table over several lines, with comments, and with a comma
//    before its closing brace: its line breaks become blanks, its comments
//    are dropped, and that comma goes; the line breaks taken out are put
//    back right after the outermost closing brace, so that every line after
//    it keeps its number in the parser's messages;
//  * the escapes `\e` and `\xHH` of basic strings, written `\u001B` and
//    `\u00HH`.
// Everything else (strings, arrays, comments and line breaks outside inline
// tables) is copied as it is, so a TOML 1.0 document comes back unchanged.
// The text is read once, whatever it holds; what is no valid TOML either way
// is left for the parser to refuse.
#pragma once

#include <string>
#include <string_view>

namespace tomlio {

std::string lower_newer_syntax(std::string_view text);

}  // namespace tomlio
