// Unicode white space (the White_Space property) in UTF-8 text: the ASCII
// blanks and controls U+0009 to U+000D and U+0020, and U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The length in bytes (1 to 3) of the white-space character that `s` starts
// with, or 0 when it starts with anything else or is empty.
std::size_t space_length(std::string_view s);

// `s` without the white space it starts with.
std::string_view skip_space(std::string_view s);

}  // namespace text
