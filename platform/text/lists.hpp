// A list of texts as a message writes it: "a, b and c" when it names them
// all, "a, b, c and 2 more" when it names the first of a longer list.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace text {

// The texts `named`, the first of `total` (no fewer than them): joined by
// ", " and the last two by `last` ("a, b and c", "a, b or c") when they are
// all; else all joined by ", " and then " and N more" for the rest ("a, b,
// c and 2 more").
std::string listed(std::span<const std::string> named, std::size_t total, std::string_view last = ", ");

// The same with each text escaped for a message (escape_controls).
std::string listed_escaped(std::span<const std::string> named, std::size_t total, std::string_view last = ", ");

// A count and the word for what it counts: "1 file", "0 files", "2 files".
std::string counted(std::size_t n, std::string_view one, std::string_view many);

}  // namespace text
