// Where the findings formats of many findings (SARIF, Code Quality, JSON)
// hand their text as it is made: piece by piece, each ending between two
// tokens, so that a run never holds its findings whole as text, nor as a
// generic JSON value.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace cli::check {

// Takes each piece of a text, in order.
using TextSink = std::function<void(std::string_view)>;

// A piece is handed on once it holds this many bytes.
inline constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

}  // namespace cli::check
