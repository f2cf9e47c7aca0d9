// The imports of a language's files that its resolution drops, giving
// neither an edge nor an external node: a relative import that names no
// file, one under an alias prefix that names none below the source root, an
// import of a package of the module that has no file. The graph cannot show
// them, so the language's `structure` counts them as they come and says so
// once, in one warning with one example.
//
// Only an import that names no file of the tree is counted: one of a file
// the language leaves out (a test file, one the walk skips) is an edge to
// that file, which the analysis run drops and says why, as it does for
// every edge that ends at no node (cli/pipeline/language_run.cpp). The
// imports of a file that the project's ignore globs take out of the graph
// count for nothing.
//
// The example is the first of them in the order of path and line, so that
// the warning does not depend on the walk's order. Counting copies nothing:
// the path is a view of the caller's listed path, which it keeps until the
// warning is logged, and the example's text is given only when the example
// changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "plugins/languages/shared/ignored_files.hpp"

namespace plugins::shared {

class LostImports {
 public:
  LostImports() = default;
  // The files whose imports count for nothing: those of `ignored`, which
  // must outlive the counts.
  explicit LostImports(const IgnoredFiles& ignored) : ignored_(&ignored) {}

  // Counts one import of `file` (as listed, below the root) at `line`,
  // unless the file is ignored, and takes it as the example when it comes
  // first by path and line: true then, and the caller gives its text with
  // `describe`.
  bool count_as_example(std::string_view file, std::uint32_t line);
  // The example's text as the warning shows it after its place
  // ("imports \"./missing\"").
  void describe(std::string_view text) { text_.assign(text); }

  std::size_t size() const { return count_; }

  // Nothing when none was counted; else the warning
  // "⚠ <lang>: <N> <what>, e.g. <file below root>:<line> <text><tail>",
  // `what` in the singular for one (`one`) and the plural for more (`many`).
  void warn(std::string_view lang, std::string_view one, std::string_view many, const std::filesystem::path& root,
            std::string_view tail) const;

 private:
  const IgnoredFiles* ignored_ = nullptr;
  std::size_t count_ = 0;
  std::string_view file_;
  std::uint32_t line_ = 0;
  std::string text_;
};

}  // namespace plugins::shared
