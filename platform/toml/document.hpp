// Reading TOML text into a table and writing a table back as TOML text.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/key_depth.hpp"
#include "platform/toml/toml.hpp"

namespace tomlio {

// The TOML version a document is read as: 1.0, or 1.1 as cargo reads a
// manifest (inline tables over several lines, with comments and a comma
// before the closing brace; the escapes \e and \xHH; see newer_syntax.hpp).
enum class Version : unsigned char { toml_1_0, toml_1_1 };

// Parses a whole document. The error reads "<reason> at line L, column C".
// A document whose keys nest deeper than kMaxKeyDepth, or that holds more
// than `most_keys_and_values` keys and values (key_depth.hpp), is refused
// before the parser reads it.
error::Result<toml::table> parse(std::string_view text, Version version = Version::toml_1_0,
                                 std::size_t most_keys_and_values = kNoKeysBound);

// The document as TOML text: keys in byte order at every level, plain
// values of a table before its sub-tables, arrays of tables as [[…]].
std::string write(const toml::table& table);

}  // namespace tomlio
