// The one warning of a run that names what its walks could not reach: a
// folder they could not list (and so its files), a file whose path is
// longer than the system allows, a named pipe, socket or device named like
// a source file, an ignore file they could not read. Each walk notes what
// it meets (plugin-api/walk_context.hpp); the run names it once, however
// many walks met it, when its walks are done:
//
//   ⚠ the walk cannot reach 7 entries of the tree, which are left out:
//   locked (cannot be listed: Permission denied), p.py (a named pipe, not a
//   regular file), … and 2 more
//
// on one line, the first kNamedUnreached by the bytes of their paths, each
// with its reason, and the count of the others. A file of the user's own
// (the global git excludes file) is said in a line of its own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plugin-api/walk_context.hpp"

namespace cli::pipeline {

// How many entries the warning names.
inline constexpr std::size_t kNamedUnreached = 5;

// A path as a warning of the run shows it: below `dir` when it lies there
// (and `dir` is not empty; "." for `dir` itself), its bytes that are no
// UTF-8 written out, and, when long, its two ends around "…".
std::string shown_entry(std::string_view path, std::string_view dir);

// The warning, or none when everything was reached. Paths below `dir` (the
// analysed folder) are shown relative to it ("." for the folder itself),
// others (the global excludes file) as they are.
std::optional<std::string> unreached_warning(const api::Unreached& unreached, const std::filesystem::path& dir);

// The warning of the files of the user's own that the walks could not read
// (the global git excludes file of a user the run cannot read as), said
// apart from the tree's entries; none when there is none:
//
//   ⚠ the walk cannot read 1 file of the user's own, not of the tree:
//   /home/u/.config/git/ignore (cannot be read, so its rules do not apply:
//   Permission denied)
std::optional<std::string> users_files_warning(const api::Unreached& unreached);

}  // namespace cli::pipeline
