// The git folders a place lies in: a repository's own files (its hooks, its
// `config`, its `HEAD`), which git reads and runs, and which no artifact a
// tree's configuration names may replace or join.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "platform/error/error.hpp"

namespace cli::report {

// The git folder that `place` (absolute, lexically normal, its links
// followed) is or lies in: a folder named `.git` on its way, or the git
// folder that the `.git` entry of a folder above it, or above one of
// `repositories` (the analysed tree, the folder of a configuration file),
// makes: that folder (also through a link to one elsewhere), the folder a
// `.git` file names ("gitdir: …", as a linked work tree or a submodule has
// it), and the common folder either names in its `commondir`. None when it
// lies in none. The `.git` file and `commondir` are read as git reads them
// (platform/git/dot_git.hpp); where a common folder cannot be told (a
// `commondir` that cannot be read, or that is far larger than git writes
// one), `place` may lie in it: an error says which.
error::Result<std::optional<std::filesystem::path>> git_folder_holding(
    const std::filesystem::path& place, std::span<const std::filesystem::path> repositories = {});

}  // namespace cli::report
