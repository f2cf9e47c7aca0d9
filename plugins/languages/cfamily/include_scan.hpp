// The `#include` directives of a C or C++ source, found by a scan of its text
// line by line: no preprocessor runs and no syntax tree is read.
//
// A line is an include when, after optional white space (Unicode
// White_Space), it holds "#", optional white space, the include directive
// word (byte for byte), optional white space, and a quoted ("x.h") or
// angle-bracketed (<x.h>) text that is closed on the same line and not
// empty; whatever follows the closing delimiter is ignored. So "#include_next
// <x.h>" and "#include MACRO" are no includes. Comments, strings and
// conditional blocks are not understood: a directive in an `#if 0` block
// counts.
//
// Lines are split at line feeds; a carriage return before a line feed is
// dropped; lines are numbered from 1, empty ones included.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plugins::cfamily {

struct Include {
  std::string_view text;  // between the delimiters, a view into the scanned text
  bool angle = false;     // written <...>
  std::uint32_t line = 0;

  friend bool operator==(const Include&, const Include&) = default;
};

// The includes of `source`, in line order.
std::vector<Include> scan_includes(std::string_view source, std::string_view directive);

// The include of one line (without its line feed), if it is one; `line` is
// the number given to it.
bool include_of_line(std::string_view line, std::string_view directive, std::uint32_t number, Include& out);

// A file's `loc`: its line feeds, plus one when text follows the last of them
// (or there is none and the text is not empty); at least 1.
std::int64_t count_lines(std::string_view source);

}  // namespace plugins::cfamily
