// A list of ignore globs compiled once and asked about many paths.
#pragma once

#include "platform/error/error.hpp"
#include "platform/glob/pattern.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace globs {

// How much of a pattern an error shows: a pattern may be thousands of
// characters long.
inline constexpr std::size_t kShownPatternBytes = 80;

class GlobSet {
 public:
  // Compiles every pattern, in order, with the glob flavour. The first that
  // does not compile fails the whole set with the context
  // "invalid glob: <pattern>" over the matcher's message; a pattern longer
  // than kShownPatternBytes is cut there (text::cut), and its control
  // characters are escaped.
  static error::Result<GlobSet> compile(std::span<const std::string> patterns);

  // True when at least one pattern matches the whole path.
  bool matches(std::string_view path) const;

  bool empty() const { return patterns_.empty(); }
  size_t size() const { return patterns_.size(); }

 private:
  std::vector<Pattern> patterns_;
};

}  // namespace globs
