// Where git looks for the repository of a folder, so that a folder outside
// every repository (no git facts, and nothing to say) can be told from one
// whose repository git cannot use (no git facts, and git's reason is worth
// a warning).
#pragma once

#include <filesystem>
#include <optional>

namespace cli::pipeline {

// The `.git` entry that git takes up for `dir`: the nearest, at `dir` or
// above it, that is a file (that of a linked work tree or a submodule,
// which git uses or gives up on) or a folder laid out as a repository
// (holding `objects` and `refs`, or naming a common folder that does).
// Found as git looks: from the real path of `dir` upward, not into a folder
// that GIT_CEILING_DIRECTORIES names or above it (but for `dir` itself),
// and not across a file-system boundary unless
// GIT_DISCOVERY_ACROSS_FILESYSTEM allows it. A `.git` that git passes over
// is passed over here too: a stray folder holding only HEAD, an empty one,
// a link to nothing, a named pipe. None when there is no such entry.
std::optional<std::filesystem::path> repository_entry(const std::filesystem::path& dir);

}  // namespace cli::pipeline
