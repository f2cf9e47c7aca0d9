/*
 * Compiles a list of glob patterns into matchers once, failing on the first bad one, and then
 * answers for each path whether any of them matches it.
 */
#include "platform/glob/glob_set.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace globs {

error::Result<GlobSet> GlobSet::compile(std::span<const std::string> patterns) {
  GlobSet set;
  set.patterns_.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    auto compiled = Pattern::compile(pattern, Flavor::glob);
    if (!compiled) {
      return std::move(compiled).error().context("invalid glob: " +
                                                   text::escape_controls(text::cut(pattern, kShownPatternBytes)));
    }
    set.patterns_.push_back(std::move(compiled).value());
  }
  return set;
}

bool GlobSet::matches(std::string_view path) const {
  // Stops at the first pattern that matches, and a set built from no patterns matches no path.
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const Pattern& p) { return p.matches(path); });
}

}  // namespace globs
