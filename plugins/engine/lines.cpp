/*
 * Accumulates the line counts of one measurement: code rows as a bitmap of rows since the measured
 * node's first row, comment lines split into lone and inline ones, and white rows inside tokens.
 * Each row counts once: comment_rows_end_ and token_rows_end_ hold the last row already counted,
 * so later comments and tokens skip the rows they share, and last_comment_end_ lets a later code
 * node turn a lone comment's last row inline. agrees_from compares exactly the state those rules
 * still read.
 */
#include "plugins/engine/lines.hpp"

#include <algorithm>

namespace plugins::engine {

void LineState::reset(std::uint32_t first_row, const WhiteRows& white) {
  first_row_ = first_row;
  white_ = &white;
  token_rows_end_.reset();
  white_in_tokens_ = 0;
  // One zero word, so an empty bitmap reads as no code rows.
  rows_.assign(1, 0);
  code_rows_ = 0;
  last_comment_end_.reset();
  comment_rows_end_.reset();
  lone_ = 0;
  inline_ = 0;
  statements_ = 0;
}

bool LineState::is_code_row(std::uint32_t row) const {
  if (row < first_row_) return false;
  const std::size_t at = row - first_row_;
  const std::size_t word = at / 64;
  return word < rows_.size() && ((rows_[word] >> (at % 64)) & 1U) != 0;
}

void LineState::mark(std::uint32_t row) {
  // A node of the measured subtree never starts before the subtree's first
  // row; should one do so, its row is simply not recorded.
  if (row < first_row_) return;
  const std::size_t at = row - first_row_;
  const std::size_t word = at / 64;
  // Grows to at least twice the words, so marking rows one by one reallocates only a logarithmic
  // number of times.
  if (word >= rows_.size()) rows_.resize(std::max(word + 1, rows_.size() * 2), 0);
  const std::uint64_t bit = std::uint64_t{1} << (at % 64);
  if ((rows_[word] & bit) == 0) {
    rows_[word] |= bit;
    ++code_rows_;
  }
}

void LineState::comment(std::uint32_t s, std::uint32_t e) {
  std::uint32_t first = s;
  // With rows up to 5 counted, a comment over rows 4 to 7 counts only rows 6 and 7; one over rows
  // 4 to 5 counts nothing.
  if (comment_rows_end_ && *comment_rows_end_ >= s) {
    if (*comment_rows_end_ >= e) return;
    first = *comment_rows_end_ + 1;
  }
  comment_rows_end_ = e;
  // A comment over rows 2 to 4 starting on a code row adds 1 inline line and 2 lone lines.
  if (first == s && is_code_row(s)) {
    inline_ += 1;
    if (e == s) return;
    lone_ += std::uint64_t{e} - std::uint64_t{s};
  } else {
    lone_ += std::uint64_t{e} - std::uint64_t{first} + 1;
  }
  // Its last row stands alone until a code node starts on it.
  last_comment_end_ = e;
}

void LineState::code(std::uint32_t s) {
  // Only the first code node on that row moves the line, as mark then makes the row code.
  if (last_comment_end_ == s && !is_code_row(s)) {
    lone_ -= 1;
    inline_ += 1;
  }
  mark(s);
}

void LineState::token(std::uint32_t first, std::uint32_t last) {
  if (token_rows_end_ && *token_rows_end_ >= first) {
    if (*token_rows_end_ >= last) return;
    first = *token_rows_end_ + 1;
  }
  token_rows_end_ = last;
  // Counts the white rows of the half-open range from first to the row after last.
  white_in_tokens_ += white_->count(first, last + 1);
}

std::optional<std::uint32_t> LineState::open_comment_end(std::uint32_t row, bool row_is_code) const {
  // When the comment's end is already a code row, no later code node can move its line.
  if (!last_comment_end_ || *last_comment_end_ < row || (*last_comment_end_ == row && row_is_code)) {
    return std::nullopt;
  }
  return last_comment_end_;
}

std::optional<std::uint32_t> LineState::counted_from(std::uint32_t row) const {
  if (!comment_rows_end_ || *comment_rows_end_ < row) return std::nullopt;
  return comment_rows_end_;
}

std::optional<std::uint32_t> LineState::covered_from(std::uint32_t row) const {
  if (!token_rows_end_ || *token_rows_end_ < row) return std::nullopt;
  return token_rows_end_;
}

bool LineState::agrees_from(const LineState& other, std::uint32_t row) const {
  const bool code = is_code_row(row);
  return code == other.is_code_row(row) && open_comment_end(row, code) == other.open_comment_end(row, code) &&
         counted_from(row) == other.counted_from(row) && covered_from(row) == other.covered_from(row);
}

}  // namespace plugins::engine
