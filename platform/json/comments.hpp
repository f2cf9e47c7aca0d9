// JSON as the configuration files of JavaScript tools write it
// (tsconfig.json, jsconfig.json): with `//` and `/* */` comments, and a
// comma before the bracket that closes an object or array. The strict
// reader (reader.hpp) reads the text once these are blanked out.
#pragma once

#include <string>
#include <string_view>

namespace jsonio {

// `text` with every comment outside a string, and every comma that only
// blanks and comments part from a closing "}" or "]", replaced by spaces
// (a comment's line feeds kept), so that every other byte keeps its place
// and an error of the reader still points where the text was written.
// Strings are kept as they are, escapes included. A comment or string left
// open runs to the end of the text, where the reader then finds the fault.
std::string without_comments(std::string_view text);

}  // namespace jsonio
