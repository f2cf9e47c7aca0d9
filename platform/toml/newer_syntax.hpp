// The syntax TOML 1.1 adds, written the TOML 1.0 way, for the parser, which
// reads TOML 1.0 (its own switch for newer syntax is a build-wide setting
// that also admits syntax no TOML version has, and changes how keys are
// written back).
//
// What is rewritten:
//  * an inline table over several lines, with comments, and with a comma
//    after its last value: the line breaks and comments 1.1 allows in it
//    (before a key, after a value) become blanks or go, and that comma goes;
//    the line breaks taken out are put back right after the outermost
//    closing brace, so that every line after it keeps its number;
//  * the escapes `\e` and `\xHH` of basic strings, written `\u001B` and
//    `\u00HH`.
// Everything else (strings, arrays, comments and line breaks outside inline
// tables) is copied as it is, so a TOML 1.0 document comes back unchanged.
// What TOML 1.1 refuses is never made valid: a line break or a comment
// inside a key and its value, a comma with no value before it, a string
// that does not end (one that runs into a line break in an inline table
// included) stay as they are, and from the first such fault on the rest of
// the text is copied as it is, for the parser to refuse; so is the text
// after a value nested deeper than the parser reads. The text's structure is
// followed once (structure.hpp), whatever it holds; `origin` places the
// parser's errors in the text as written.
#pragma once

#include <string>
#include <string_view>

#include "platform/toml/position.hpp"

namespace tomlio {

struct Lowered {
  std::string text;
  Origin origin;  // where the bytes of `text` came from
};

Lowered lower_newer_syntax(std::string_view text);

}  // namespace tomlio
