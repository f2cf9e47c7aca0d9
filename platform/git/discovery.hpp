// Where git looks for the repository of a folder: which `.git` entry it
// takes up, going up from the folder, and so which work tree holds it. A
// folder outside every repository can so be told from one whose repository
// git cannot use, and the files of the work tree that holds a folder from
// those around it.
//
// One search serves every question, and each question that reads its
// answer another way has a function of its own:
// - find_repository: the repository git takes up for a folder, the one it
//   runs its commands in;
// - work_tree_of: the work tree git works in for a folder, the one whose
//   ignore rules and tracked files apply there (a submodule, a linked work
//   tree and a repository nested in another are work trees of their own);
// - listing_work_tree: the work tree whose listing from its top holds a
//   folder, the one whose ignore rules git applies to the folder's files
//   there;
// - outermost_checkout: the checkout a folder lies in, with each
//   superproject around a submodule, for the question of which files a
//   checkout's authors control.
#pragma once

#include <filesystem>
#include <optional>

namespace gitio {

// Whether git takes the `.git` entry `dot_git` up rather than passing it
// over: a file (that of a linked work tree or a submodule, which git uses
// or gives up on) or a folder laid out as a repository: its common folder
// (dot_git.hpp: its own, or the one its `commondir` names) holds `objects`
// and `refs`, or its `commondir` cannot be read, whereupon git gives up on
// it. A stray folder holding only HEAD, an empty one, a link to nothing and
// a named pipe are passed over. The HEAD of a `.git` folder is not read:
// git passes over one whose HEAD it cannot read, but a repository with a
// damaged HEAD is better told as one than taken for no repository.
bool takes_up(const std::filesystem::path& dot_git);

// Whether git, listing the files of a work tree from above, leaves the
// folder that holds the `.git` entry `dot_git` to a repository of its own:
// where it takes the entry up (takes_up), but for a `.git` file that names
// no git folder (garbage, "gitdir: " with no path, a path to no git folder
// as layout.hpp tells one, a file larger than kMaxGitFileBytes), which git
// passes over from above, listing the folder's files as its own, though it
// gives up on it when run below it. A `.git` file that cannot be read is a
// repository of its own from above too.
bool nested_repository(const std::filesystem::path& dot_git);

// What git takes up for a folder.
struct Repository {
  std::filesystem::path path;  // the `.git` entry; a bare repository's own folder
  bool bare = false;           // a repository without a work tree
};

// The repository git takes up for `dir`: the nearest `.git` entry at `dir`
// or above it that git takes up (takes_up), or a bare repository met first
// (a folder that is one itself: a HEAD that names a ref under refs/ or a
// commit, `objects` and `refs`), which git takes up without a work tree.
// Found as git looks: from the real path of `dir` upward, not into a folder
// that GIT_CEILING_DIRECTORIES names or above it (but for `dir` itself),
// and not across a file-system boundary unless
// GIT_DISCOVERY_ACROSS_FILESYSTEM allows it. None when there is no such
// entry.
std::optional<Repository> find_repository(const std::filesystem::path& dir);

struct WorkTree {
  std::filesystem::path top;      // the folder that holds `dot_git` (a real path)
  std::filesystem::path dot_git;  // the `.git` entry git takes up
  std::filesystem::path below;    // the folder asked about, below `top` (empty: `top` itself)
};

// The work tree git works in for `dir` (find_repository): none outside
// every repository and in a bare one.
std::optional<WorkTree> work_tree_of(const std::filesystem::path& dir);

// The work tree whose listing, as git makes it from its top (`git ls-files`
// there), holds `dir`: found as work_tree_of finds it, but a `.git` file
// that names no git folder (nested_repository), at `dir` or above it, is
// passed over where a work tree above holds it, as git listing that tree
// passes it over; with none above, the nearest such file starts the work
// tree, as git run there takes it up. None outside every repository and in
// a bare one.
std::optional<WorkTree> listing_work_tree(const std::filesystem::path& dir);

// The checkout `dir` lies in, read wide: the top of the work tree git works
// in for it, and where that work tree's `.git` is a file (a submodule's, a
// linked work tree's), the checkout that holds that top in turn; a bare
// repository is passed over to the checkout that holds it. None outside
// every work tree.
std::optional<std::filesystem::path> outermost_checkout(const std::filesystem::path& dir);

}  // namespace gitio
