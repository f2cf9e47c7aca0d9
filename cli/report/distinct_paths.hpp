// Two artifacts of one run must not go to one file: the second would replace
// the first while both are logged as written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace cli::report {

// An artifact about to be written: its kind word ("json", "html", ...), its
// expanded path, and whether that path was typed on the command line.
struct ArtifactPath {
  std::string_view kind;
  std::string path;
  bool typed = false;
};

// Refuses the first artifact whose path leads to the same file as an
// earlier one's: "json and html would both be written to same.out; give
// each its own path" (both paths shown when they are written differently).
// Two paths are one file when they resolve to the same place (the folder
// links on the way and "." and ".." followed, as the system would), or when
// they name one existing file (a link to it, a second hard link). Standard
// output ("stdout", "-"), the null device and a path that names a folder
// (refused when it is written) may repeat.
error::Result<void> refuse_shared_paths(std::span<const ArtifactPath> artifacts);

}  // namespace cli::report
