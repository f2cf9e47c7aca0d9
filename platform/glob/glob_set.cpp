#include "platform/glob/glob_set.hpp"

#include <algorithm>

namespace globs {

error::Result<GlobSet> GlobSet::compile(std::span<const std::string> patterns) {
  GlobSet set;
  set.patterns_.reserve(patterns.size());
  for (const std::string& text : patterns) {
    auto compiled = Pattern::compile(text, Flavor::glob);
    if (!compiled) return std::move(compiled).error().context("invalid glob: " + text);
    set.patterns_.push_back(std::move(compiled).value());
  }
  return set;
}

bool GlobSet::matches(std::string_view path) const {
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const Pattern& p) { return p.matches(path); });
}

}  // namespace globs
