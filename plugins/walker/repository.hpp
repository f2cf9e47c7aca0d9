// What the walker needs to know of git repositories: whether a directory
// lies in a work tree and where a repository keeps its exclude file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plugins::walker {

struct WorkTree {
  std::filesystem::path top;      // the directory holding the `.git` entry
  std::filesystem::path dot_git;  // that entry
  std::string prefix;             // the walked root below `top`, ending in "/"
};

// The work tree that holds `root` from above: its nearest strict ancestor
// (after resolving `root` to a canonical path) that has a `.git` entry.
std::optional<WorkTree> enclosing_work_tree(const std::filesystem::path& root);

// The repository's info/exclude file for a `.git` entry: inside the entry
// when it is a directory; when it is a file, inside the directory its
// "gitdir:" line names (or that directory's common directory, for a linked
// work tree). None when the entry names no directory.
std::optional<std::filesystem::path> exclude_file(const std::filesystem::path& dot_git);

}  // namespace plugins::walker
