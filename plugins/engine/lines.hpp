// The accumulator of the line walk: which rows hold code, how many lines
// are comments standing alone or sharing a row with code, and how many rows
// of white space alone lie inside a token (a string's text, a comment), which
// are no blank lines.
//
// Only start rows enter the code rows: a row is code when some code node
// starts on it (a token the parser inserted is no code node, an empty node
// written in the file is: measurement.hpp). Rows are kept as a bitmap over
// the measured node's rows, grown as rows are marked.
// The comment counters change in wrapping 64-bit arithmetic and are read as
// signed numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plugins/engine/white_rows.hpp"

namespace plugins::engine {

// The counters of a line walk. They change in wrapping 64-bit arithmetic, so
// the difference of two states' counters, added to a third, is exact.
struct LineCounts {
  std::uint64_t code_rows = 0;
  std::uint64_t lone = 0;
  std::uint64_t inline_comments = 0;
  std::uint64_t statements = 0;
  std::uint64_t white_in_tokens = 0;

  friend LineCounts operator+(LineCounts a, const LineCounts& b) {
    a.code_rows += b.code_rows;
    a.lone += b.lone;
    a.inline_comments += b.inline_comments;
    a.statements += b.statements;
    a.white_in_tokens += b.white_in_tokens;
    return a;
  }
  friend LineCounts operator-(LineCounts a, const LineCounts& b) {
    a.code_rows -= b.code_rows;
    a.lone -= b.lone;
    a.inline_comments -= b.inline_comments;
    a.statements -= b.statements;
    a.white_in_tokens -= b.white_in_tokens;
    return a;
  }
};

class LineState {
 public:
  // Starts afresh for a node whose rows start at `first_row`, in a text whose
  // white rows are `white` (which must outlive the measurement); the
  // bitmap's memory is kept for the next measurement.
  void reset(std::uint32_t first_row, const WhiteRows& white);

  bool is_code_row(std::uint32_t row) const;

  // A comment from row `s` to row `e`. On a code row it is an inline comment
  // (its further rows count as lines of their own); otherwise all its rows
  // are comment lines, and a code node that starts on its last row later
  // turns one of them into an inline comment. A row is one line however many
  // comments it holds: rows an earlier comment has counted count no more
  // (a docstring and the comment after its closing quotes, a block comment
  // and the line comment after it, two comments on one row).
  void comment(std::uint32_t s, std::uint32_t e);
  // A code node starting on row `s`.
  void code(std::uint32_t s);
  void statement() { ++statements_; }
  // A token (a string, a piece of a template's text, a comment) over rows
  // `first` to `last`, both included: its rows of white space alone are no
  // blank lines. Tokens come in pre-order, so one never starts before an
  // earlier one unless it lies inside it (the pieces of a string).
  void token(std::uint32_t first, std::uint32_t last);

  std::uint64_t code_rows() const { return code_rows_; }
  std::uint64_t lone_comment_lines() const { return lone_; }
  std::uint64_t inline_comment_lines() const { return inline_; }
  std::uint64_t statements() const { return statements_; }
  std::uint64_t white_in_tokens() const { return white_in_tokens_; }
  LineCounts counts() const { return {code_rows_, lone_, inline_, statements_, white_in_tokens_}; }

  // Whether this state and `other`, fed the same nodes from one that starts
  // on `row` on, change their counters alike. Nodes come in pre-order, so
  // none starts on an earlier row, and no row after `row` is code yet: the
  // two need only agree on whether `row` is code, on the end row of the
  // last lone comment, where a later code node could still read it, and on
  // the rows from `row` on that a comment or a token has counted already.
  bool agrees_from(const LineState& other, std::uint32_t row) const;

 private:
  void mark(std::uint32_t row);
  // The end row of the last lone comment when a code node starting on
  // `row` or later could still turn it inline.
  std::optional<std::uint32_t> open_comment_end(std::uint32_t row, bool row_is_code) const;
  // The last row a comment has counted, when it is `row` or a later one.
  std::optional<std::uint32_t> counted_from(std::uint32_t row) const;
  // The last row a token has covered, when it is `row` or a later one.
  std::optional<std::uint32_t> covered_from(std::uint32_t row) const;

  std::uint32_t first_row_ = 0;
  std::vector<std::uint64_t> rows_;
  std::uint64_t code_rows_ = 0;
  // The end row of the last comment whose last row counts as a lone line.
  std::optional<std::uint32_t> last_comment_end_;
  // The last row counted as a comment line. Nodes come in pre-order, so a
  // later comment starts on this row or after it, and the rows it shares
  // with earlier ones are those up to this one.
  std::optional<std::uint32_t> comment_rows_end_;
  std::uint64_t lone_ = 0;
  std::uint64_t inline_ = 0;
  std::uint64_t statements_ = 0;
  const WhiteRows* white_ = nullptr;
  // The last row a token has covered; like the comment rows, a later token
  // shares with earlier ones only rows up to this one.
  std::optional<std::uint32_t> token_rows_end_;
  std::uint64_t white_in_tokens_ = 0;
};

}  // namespace plugins::engine
