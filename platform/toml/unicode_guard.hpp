// A check of a TOML document's non-ASCII text before the parser reads it.
//
// The parser (toml++ 3.3) asks of every character it meets outside a string
// or comment, and of the characters after a backslash in a multi-line basic
// string, whether it is white space. Its table for non-ASCII characters has
// holes (U+00A1–U+0499, U+2D0E–U+3107 but U+3000, U+FB06–U+FEFE): for those
// it runs into a point it assumes unreachable, which is undefined behaviour
// (a trap in a sanitizer build). This check keeps every such character from
// that question:
//  - outside strings and comments TOML allows no non-ASCII character at all
//    (a byte-order mark at the very start excepted): the document is refused;
//  - a backslash followed by a non-ASCII character in a multi-line basic
//    string is no escape TOML knows: refused as well;
//  - after a line-ending backslash of a multi-line basic string, the first
//    character that ends the skipped white space is valid text; when it is
//    non-ASCII it is rewritten as its \u/\U escape, which reads the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/position.hpp"

namespace tomlio {

// Nothing when the text may go to the parser as it is, else the text to parse
// instead; a refusal reads "<reason> at line L, column C".
// With `origin`, a refusal names the place in the text `text` was rewritten
// from.
error::Result<std::optional<std::string>> guard_unicode(std::string_view text, const Origin* origin = nullptr);

}  // namespace tomlio
