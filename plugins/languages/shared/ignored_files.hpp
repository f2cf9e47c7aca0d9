// The files of a tree that the project's ignore globs (`[ignore] paths`,
// `--ignore`) take out of a language's graph, decided one way wherever it
// is asked: by the analysis run when it removes their nodes (and counts the
// edges that lead to them), by what is said of the imports of the graph, so
// that the imports of a file the project ignores count for nothing, and by
// the survey that counts the files of a language the run leaves out.
//
// A glob is matched against the path of a file below the tree, byte for
// byte, once its bytes that are no UTF-8 are repaired (as in node ids):
//   - a path below the analysed folder (as a walk lists it, or a node id
//     before the run makes it relative) below that folder;
//   - a node id the run has made relative, "{target}/src/a.rs" or
//     "{registry}/serde/src/lib.rs", without its "{…}" prefix and the
//     slashes after it;
//   - anything else whole.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/glob/glob_set.hpp"

namespace plugins::shared {

class IgnoredFiles {
 public:
  // The globs, compiled in order, or the error of the first that does not
  // compile ("invalid glob: …"). `root` is the analysed folder, onto which
  // the walks join the files' paths.
  static error::Result<IgnoredFiles> compile(std::span<const std::string> globs, const std::filesystem::path& root);

  // The same where none that compile (the configuration refuses such globs
  // before any walk) is no glob at all.
  IgnoredFiles(std::span<const std::string> globs, const std::filesystem::path& root);

  // Whether one of the globs matches the file at `path` (a path as a walk
  // lists it, or a node id, relative or not).
  bool contains(std::string_view path) const;

  bool empty() const { return !globs_; }

 private:
  explicit IgnoredFiles(const std::filesystem::path& root);
  // The path a glob is matched against, a part of `path`.
  std::string_view match_path(std::string_view path) const;

  std::optional<globs::GlobSet> globs_;
  std::string prefix_;  // the root's text and "/"
};

}  // namespace plugins::shared
