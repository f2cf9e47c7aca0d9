// Reading what a run printed.
#pragma once

#include <cstddef>
#include <string_view>

namespace e2e {

// How many times `part` occurs in `text`, counting overlapping occurrences.
inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace e2e
