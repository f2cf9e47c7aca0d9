// Two artifacts of one run must not go to one file: the second would replace
// the first while both are logged as written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/report/artifacts.hpp"
#include "platform/error/error.hpp"

namespace cli::report {

// An artifact about to be written: its kind word ("json", "html", ...), its
// expanded path, whether that path was typed on the command line, and its
// template as given (empty: the path itself).
struct ArtifactPath {
  std::string_view kind;
  std::string path;
  bool typed = false;
  std::string written = {};
};

// Refuses the first artifact whose path leads to the same file as an
// earlier one's: "json and html would both be written to same.out; give
// each its own path" (both paths shown when they are written differently).
// Two paths are one file when they resolve to the same place (the folder
// links on the way and "." and ".." followed, as the system would), or when
// they name one existing file (a second hard link, a link to it). When one
// of the two is itself a symbolic link, which the writer refuses whatever
// it points to, the error says so, without saying where it leads: "html
// path latest.json is a symbolic link to the file json would be written
// to; no artifact is written through a link: give html a path of its own".
// Standard output ("stdout", "-"), the null device and a path that names a
// folder (refused when it is written) may repeat. Each path is judged as
// its target resolved it.
error::Result<void> refuse_shared_paths(std::span<const ArtifactTarget> targets);

}  // namespace cli::report
