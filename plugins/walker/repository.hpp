// What the walker needs to know of git repositories: whether a directory
// lies in a work tree and where a repository keeps its exclude file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/error/error.hpp"
#include "platform/file/descriptor.hpp"

namespace plugins::walker {

struct WorkTree {
  std::filesystem::path top;      // the directory holding the `.git` entry
  std::filesystem::path dot_git;  // that entry
  std::string prefix;             // the walked root below `top`, ending in "/"
};

// The work tree that holds `root` from above: the one whose listing from
// its top holds it (gitio::listing_work_tree, platform/git/discovery.hpp:
// a `.git` file that names no git folder is passed over, as git passes it
// over from above), where its top is above `root`. None outside every work
// tree, or where `root`'s own `.git` starts one, which the walk meets as it
// meets any other.
std::optional<WorkTree> enclosing_work_tree(const std::filesystem::path& root);

// The repository's info/exclude file for a `.git` entry: in the common
// folder of the git folder the entry makes (platform/git/dot_git.hpp: the
// folder it is, or the one a `.git` file names; a linked work tree's names
// the main repository's as its common folder). None when the entry makes no
// git folder, or names a common folder that cannot be told.
std::optional<std::filesystem::path> exclude_file(const std::filesystem::path& dot_git);

// The `info` folder that holds the exclude file at `exclude` (as
// exclude_file gives it), reached as git reaches it but with no link
// followed at its own name, opened O_PATH: a negative descriptor where it
// cannot be (a link there is passed over, as the walk passes over nothing).
fileio::Descriptor open_exclude_folder(const std::filesystem::path& exclude);

// The text of the exclude file in the `info` folder open at `info`
// (open_exclude_folder), with no link followed at its name: a link there is
// passed over (nothing), and what is read is judged on the descriptor it is
// read from; anything else that is no regular file, a named pipe say, is
// never opened, and is an error that says what it is ("a named pipe, not a
// regular file").
error::Result<std::optional<std::string>> read_exclude_at(int info);

}  // namespace plugins::walker
