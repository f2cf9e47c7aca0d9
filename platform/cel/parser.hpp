// Recursive-descent parser of CEL text into a syntax tree, with the standard
// macros (has, all, exists, exists_one, map, filter and their two-variable
// forms) expanded into comprehension nodes. Hostile input is bounded: the
// text length and the nesting depth are capped, so neither the parser nor
// anything that walks its tree can exhaust the stack.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/cel/ast.hpp"
#include "platform/error/error.hpp"

namespace cel::detail {

// Longest source text accepted, in bytes.
inline constexpr size_t kMaxSourceBytes = 100000;
// Deepest nesting accepted: parentheses, operands of operators, arguments,
// list and map elements all count one level each.
inline constexpr int kMaxDepth = 250;

// The tree, or an error whose message names the line and column.
error::Result<Ast> parse(std::string_view text);

// "line 2, column 7" of a byte offset (columns count characters, from 1).
std::string describe_position(std::string_view text, size_t offset);

}  // namespace cel::detail
