// Whether git tracks an entry the walk meets, from the list of the files git
// tracks below the analysed folder (plugin-api/walk_context.hpp).
#pragma once

#include <string_view>

#include "plugin-api/walk_context.hpp"

namespace plugins::walker {

// Whether git tracks the file at `path` (as a walk joins it: its root and
// the path below), or, for a folder (`is_dir`), a file below it (or the
// folder itself, a tracked submodule). Never for a path outside the tracked
// files' folder, nor for that folder itself. A binary search: no copy.
bool tracked(const api::TrackedFiles& files, std::string_view path, bool is_dir);

}  // namespace plugins::walker
