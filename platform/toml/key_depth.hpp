// A check of how deep a TOML document's keys reach, before the parser reads
// it.
//
// The parser (toml++ 3.3) bounds the nesting of arrays and inline tables
// (TOML_MAX_NESTED_VALUES, 256) but not the parts of a key: a table header
// or a dotted key of some ten thousand parts ([a.a.a…], a.a.a… = 1) exhausts
// its stack. So the depth of every key is counted first, from the document's
// root: the parts of the table header it stands under, of the keys of the
// inline tables around it, and its own (a quoted part such as "a.b" is one).
// Arrays are not counted: the parser bounds them itself. A key deeper than
// the limit refuses the document; with both bounds, no value lies more than
// 512 levels down.
//
// The scan is one pass over the text that reads strings, comments, arrays
// and inline tables as the parser does; it never refuses a document for the
// dots inside a string or a comment.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/position.hpp"

namespace tomlio {

inline constexpr std::size_t kMaxKeyDepth = 256;

// Refuses a document with a key deeper than kMaxKeyDepth, naming the place
// where that key starts: "key nested more than 256 levels deep at line L,
// column C".
// With `origin`, the place is named in the text `text` was rewritten from.
error::Result<void> check_key_depth(std::string_view text, const Origin* origin = nullptr);

}  // namespace tomlio
