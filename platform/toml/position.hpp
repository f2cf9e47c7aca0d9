// Errors that point at a place in a TOML document, worded as the parser's own.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/error/error.hpp"

namespace tomlio {

// "<reason> at line L, column C" for the byte offset `at` of `text`; lines
// and columns count from 1, columns in characters.
error::Error error_at(std::string_view text, std::size_t at, std::string_view reason);

}  // namespace tomlio
