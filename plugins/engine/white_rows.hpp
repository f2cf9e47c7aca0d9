// Which rows of a text hold nothing but white space (spaces, tabs, form
// feeds, vertical tabs, carriage returns), read once per parsed text so that
// any stretch of rows can be counted in constant time. A row ends at a line
// feed; the text after the last one is a row too, empty when the text ends
// with a line feed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plugins::engine {

class WhiteRows {
 public:
  explicit WhiteRows(std::string_view text);

  // The rows of white space alone from row `first` up to, not including,
  // row `end`; rows past the text count as none.
  std::uint64_t count(std::uint32_t first, std::uint32_t end) const {
    if (end <= first) return 0;
    return before(end) - before(first);
  }

 private:
  std::uint32_t before(std::uint32_t row) const {
    return row < before_.size() ? before_[row] : before_.back();
  }

  // before_[r]: the white rows among rows 0 to r - 1; one entry per row and
  // one for the end.
  std::vector<std::uint32_t> before_;
};

}  // namespace plugins::engine
