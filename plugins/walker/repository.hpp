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

// Where the exclude file at `exclude` (as exclude_file gives it) is read
// from, found as git finds it: the links on its way followed, at its own
// name and at `info` too, wherever they lead, inside the repository or out
// of it.
struct ExcludePlace {
  // The real folder that holds the file (opened O_PATH) and the file's name
  // there; no folder where nothing is there to read (no file, a link that
  // leads nowhere: git reads none either) or where it is refused.
  fileio::Descriptor folder{-1};
  std::string name;
  // Why it is not read, where git's reading cannot be followed safely or at
  // all: a folder (git refuses to run), a named pipe or a device (never
  // opened: git would wait on a pipe), a place the system makes (under
  // /proc, /dev or /sys), links that loop.
  std::optional<error::Error> refusal;
};
ExcludePlace place_exclude(const std::filesystem::path& exclude);

// The text of the exclude file at `place`, read from its folder with no
// link followed at its name: what is read is judged on the descriptor it is
// read from. Its refusal where it has one.
error::Result<std::optional<std::string>> read_exclude(const ExcludePlace& place);

}  // namespace plugins::walker
