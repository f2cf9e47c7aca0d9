// The files of a tree that the project's ignore globs (`[ignore] paths`,
// `--ignore`) take out of a language's graph. The analysis run removes
// their nodes after the language's `structure`; what is said of the
// imports of the graph asks here first, so that the imports of a file the
// project ignores count for nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/glob/glob_set.hpp"

namespace plugins::shared {

class IgnoredFiles {
 public:
  // The globs of the walk options; none that compile (the configuration
  // refuses such globs before any walk) is no glob at all. `root` is the
  // analysed folder, onto which the walk joins the files' paths.
  IgnoredFiles(std::span<const std::string> globs, const std::filesystem::path& root);

  // Whether one of the globs matches the file at `path` (a node id, or a
  // path as the walk lists it) as the analysis run matches its node: the
  // path below the root, repaired as UTF-8, or the whole path when it does
  // not lie below the root.
  bool contains(std::string_view path) const;

  bool empty() const { return !globs_; }

 private:
  std::optional<globs::GlobSet> globs_;
  std::string prefix_;  // the root's text and "/"
};

}  // namespace plugins::shared
