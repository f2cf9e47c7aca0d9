// Column fitting for the scorecard. Widths are counted in bytes of UTF-8
// while the fill counts characters, so a text with non-ASCII characters gets
// a few more blanks than its bytes alone would give it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/utf8.hpp"

namespace cli::recommend {

// The number of characters (code points) of UTF-8 text.
std::size_t characters(std::string_view text);
// The text followed by blanks up to `width` characters.
std::string left(std::string_view text, std::size_t width);
// Blanks up to `width` characters, then the text.
std::string right(std::string_view text, std::size_t width);
// The text when it is at most `width` bytes long; else its first `width` − 1
// bytes, moved back to a character boundary, and "…".
using ::text::cut;

}  // namespace cli::recommend
