// Where git looks for the repository of a folder: which `.git` entry it
// takes up, going up from the folder, and so which work tree holds it. A
// folder outside every repository can so be told from one whose repository
// git cannot use, and the files of the work tree that holds a folder from
// those around it.
#pragma once

#include <filesystem>
#include <optional>

namespace gitio {

// The `.git` entry that git takes up for `dir`: the nearest, at `dir` or
// above it, that is a file (that of a linked work tree or a submodule,
// which git uses or gives up on) or a folder laid out as a repository: its
// common folder (dot_git.hpp: its own, or the one its `commondir` names)
// holds `objects` and `refs`, or its `commondir` cannot be read, whereupon
// git gives up on it. Found as git looks: from the real path of `dir` upward, not into a folder
// that GIT_CEILING_DIRECTORIES names or above it (but for `dir` itself),
// and not across a file-system boundary unless
// GIT_DISCOVERY_ACROSS_FILESYSTEM allows it. A `.git` that git passes over
// is passed over here too: a stray folder holding only HEAD, an empty one,
// a link to nothing, a named pipe. None when there is no such entry.
std::optional<std::filesystem::path> repository_entry(const std::filesystem::path& dir);

}  // namespace gitio
