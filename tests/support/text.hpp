// Reading what a run printed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// How many times `part` occurs in `text`, counting overlapping occurrences.
inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The warnings of a run's log: each line that holds "⚠", from that mark on
// (without its time stamp).
inline std::vector<std::string> warning_lines(std::string_view log) {
  std::vector<std::string> found;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find('\n', start), log.size());
    const std::string_view line = log.substr(start, end - start);
    if (const std::size_t mark = line.find("⚠"); mark != std::string_view::npos) found.emplace_back(line.substr(mark));
    start = end + 1;
  }
  return found;
}

}  // namespace e2e
