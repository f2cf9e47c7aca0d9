// Reading TOML text into a table and writing a table back as TOML text.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace tomlio {

// Parses a whole document. The error reads "<reason> at line L, column C".
// A document whose keys nest deeper than kMaxKeyDepth (key_depth.hpp) is
// refused before the parser reads it.
error::Result<toml::table> parse(std::string_view text);

// The document as TOML text: keys in byte order at every level, plain
// values of a table before its sub-tables, arrays of tables as [[…]].
std::string write(const toml::table& table);

}  // namespace tomlio
