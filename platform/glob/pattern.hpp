// A compiled wildcard pattern, matched against a whole path.
//
// Two flavours share one compiler and one matcher:
//  - Flavor::glob (ignore globs): `*`, `?` and character classes also match
//    "/"; `{a,b}` alternatives (nestable); text is compared as UTF-8
//    characters (a byte that starts no valid sequence counts as one
//    character); a malformed pattern is an error.
//  - Flavor::gitignore (lines of .gitignore-style files): wildcards and
//    classes never match "/"; `{` and `}` are ordinary characters; text is
//    compared byte by byte; a malformed pattern is an error too, and the
//    ignore-file reader drops it, so such a line never matches (as git does).
//
// Common syntax: `?` one character, `*` any run of characters, `[abc]`,
// `[a-z]`, `[!a]` / `[^a]` and the names `[:alpha:]`, `[:digit:]`, ... inside
// a class (a `]` right after the opening `[` or `[!` is a member), `\` takes
// the next character literally, also inside a class.
//
// A run of two or more stars followed by "/" matches zero or more whole
// directories: `**/a` matches "a" and "x/y/a", `a/**/b` matches "a/b" and
// "a/x/b". In the glob flavour that holds when the run starts the pattern, an
// alternative or a path component (elsewhere `**` is `*`, which matches "/"
// anyway). In the gitignore flavour it holds for a run that starts the
// pattern or a path component, or follows the pattern's leading text before
// its first wildcard (so `x**/a` matches "xa" and "xy/z/a", as in git, but
// `?x**/a` does not match "yxz/w/a"); such a run at the end of the pattern
// matches everything including "/", and any other run is a single `*`.
//
// Matching simulates the compiled automaton over a bit set of states: time is
// linear in the path length times the pattern size, with no backtracking, and
// nothing is allocated for patterns of up to 255 states. Plain literals,
// `*suffix` and `prefix*` patterns take a direct comparison instead, and the
// automaton only runs on paths that hold the pattern's fixed texts.
#pragma once

#include "platform/error/error.hpp"
#include "platform/glob/ops.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace globs {

class Pattern {
 public:
  static error::Result<Pattern> compile(std::string_view text, Flavor flavor = Flavor::glob);

  // True when the whole of `path` matches; case-sensitive.
  bool matches(std::string_view path) const;

  // The pattern as written.
  const std::string& text() const { return text_; }

  // What every text it matches holds (ops.hpp).
  Needs needs() const;

  // The steps of the compiled automaton (ops.hpp).
  using OpKind = globs::OpKind;
  using Op = globs::Op;
  using Range = globs::CharRange;
  using CharSet = globs::CharSet;

 private:
  enum class Shape : std::uint8_t { exact, suffix, prefix, general };

  bool run(std::string_view path) const;
  bool run_small(std::string_view path) const;
  void choose_shape();
  void find_required_text();
  void close_states();

  std::string text_;
  std::vector<Op> ops_;
  std::vector<CharSet> sets_;
  Shape shape_ = Shape::general;
  std::string literal_;       // the fixed text of the exact, suffix and prefix shapes
  // General shape: texts every match starts with, ends with and contains,
  // checked before the automaton runs.
  std::string head_, tail_, needle_;
  // For automata of up to 64 states: the states each state reaches without
  // reading a character, itself included.
  std::vector<std::uint64_t> closure_;
  bool star_crosses_ = true;  // suffix and prefix shapes: may their star match "/"?
  bool utf8_ = true;          // characters are UTF-8 sequences, not bytes
  bool slash_stops_ = false;  // `?`, `*` and classes never match "/"
};

}  // namespace globs
