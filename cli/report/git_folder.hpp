// The git folders a place lies in: a repository's own files (its hooks, its
// `config`, its `HEAD`), which git reads and runs, and which no artifact a
// tree's configuration names may replace or join.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

namespace cli::report {

// The git folder that `place` (absolute, lexically normal, its links
// followed) is or lies in: a folder named `.git` on its way, or the git
// folder that the `.git` entry of a folder above it, or above one of
// `repositories` (the analysed tree, the folder of a configuration file),
// makes: that folder (also through a link to one elsewhere), the folder a
// `.git` file names ("gitdir: …", as a linked work tree or a submodule has
// it), and the common folder either names in its `commondir`. None when it
// lies in none.
std::optional<std::filesystem::path> git_folder_holding(const std::filesystem::path& place,
                                                        std::span<const std::filesystem::path> repositories = {});

}  // namespace cli::report
