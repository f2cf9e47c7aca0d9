// The accumulator of the line walk: which rows hold code, and how many lines
// are comments standing alone or sharing a row with code.
//
// Only start rows enter the code rows: a row is code when some code node
// starts on it. Rows are kept as a bitmap over the measured node's rows.
// The comment counters change in wrapping 64-bit arithmetic and are read as
// signed numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace plugins::engine {

class LineState {
 public:
  // Starts afresh for a node whose rows run from `first_row` to `last_row`;
  // the bitmap's memory is kept for the next measurement.
  void reset(std::uint32_t first_row, std::uint32_t last_row);

  bool is_code_row(std::uint32_t row) const;

  // A comment from row `s` to row `e`. On a code row it is an inline comment
  // (its further rows count as lines of their own); otherwise all its rows
  // are comment lines, and a code node that starts on its last row later
  // turns one of them into an inline comment.
  void comment(std::uint32_t s, std::uint32_t e);
  // A code node starting on row `s`.
  void code(std::uint32_t s);
  void statement() { ++statements_; }

  std::uint64_t code_rows() const { return code_rows_; }
  std::uint64_t lone_comment_lines() const { return lone_; }
  std::uint64_t inline_comment_lines() const { return inline_; }
  std::uint64_t statements() const { return statements_; }

 private:
  void mark(std::uint32_t row);

  std::uint32_t first_row_ = 0;
  std::vector<std::uint64_t> rows_;
  std::uint64_t code_rows_ = 0;
  std::optional<std::uint32_t> last_comment_end_;
  std::uint64_t lone_ = 0;
  std::uint64_t inline_ = 0;
  std::uint64_t statements_ = 0;
};

}  // namespace plugins::engine
