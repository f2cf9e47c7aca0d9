// The git folders a place lies in: a repository's own files (its hooks, its
// `config`, its `HEAD`), which git reads and runs, and which no artifact a
// tree's configuration names may replace or join.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "platform/error/error.hpp"
#include "platform/file/resolve.hpp"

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

// The git folder that the folder held open for a write (`way.folder`, at
// `way.folder_path`) is or lies in, told by what each folder holds, from
// that one up to "/" (platform/git/layout.hpp): a repository's git folder
// whatever names it, also where no `.git` entry that names it is found (a
// nested repository's separate git folder, a bare repository). Each folder
// above is reached from the one below (".."), so that the folders judged
// are those the write goes into. An error where a folder's HEAD is one git
// accepts but its common folder cannot be told. None when the way reached
// no folder.
error::Result<std::optional<std::filesystem::path>> git_folder_holding(const fileio::Way& way);

}  // namespace cli::report
