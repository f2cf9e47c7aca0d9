// The rules of one .gitignore-style file (.gitignore, .ignore, info/exclude,
// the global excludes file), read the way git reads them:
//  - blank lines and lines starting with "#" are skipped; "\#" and "\!" start
//    a pattern with a literal "#" or "!"; a UTF-8 byte-order mark is skipped;
//  - a trailing "\r" and trailing spaces are dropped, "\ " keeps a space;
//  - "!" negates: a matching path is kept again;
//  - a trailing "/" matches directories only;
//  - a pattern with a "/" at its start or in its middle is anchored: it
//    matches the path relative to the file's directory; any other pattern
//    matches the entry's name at every depth;
//  - wildcards follow globs::Flavor::gitignore; a pattern that does not
//    compile never matches;
//  - the last rule that matches decides.
#pragma once

#include "platform/glob/pattern.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace plugins::walker {

enum class Verdict : std::uint8_t { none, ignore, keep };

class IgnoreRules {
 public:
  static IgnoreRules parse(std::string_view text);

  // `path` is relative to the directory the rules apply to, `name` its last
  // component. `none` when no rule matches.
  Verdict check(std::string_view path, std::string_view name, bool is_dir) const;

  bool empty() const { return rules_.empty(); }
  size_t size() const { return rules_.size(); }

 private:
  struct Rule {
    globs::Pattern pattern;
    bool negated;
    bool dir_only;
    bool anchored;
  };
  std::vector<Rule> rules_;
};

}  // namespace plugins::walker
