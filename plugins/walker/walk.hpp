// The directory walk under an analysis root, with git's ignore rules.
//
// The walk visits every entry below the root that the rules keep and hands
// it to a callback, which may prune a directory. The rules, each switched on
// separately:
//  - hidden: an entry whose name begins with "." is skipped, a directory
//    with everything below it;
//  - ignore_files: `.ignore` files apply in the directory that holds them and
//    below, everywhere;
//  - gitignore: inside a git work tree (the one whose listing from its top
//    holds the root, platform/git/discovery.hpp, or one whose `.git` the
//    walk meets on the way down), `.gitignore` files, the repository's
//    info/exclude file and the user's global excludes file apply; where the
//    root lies below the top of its work tree, the `.gitignore` files of the
//    folders from that top down to the root's parent apply to the root's
//    entries as git applies them, each from its own folder. A directory with
//    a `.git` of its own that git, listing the repository above, takes for
//    a repository starts a new one: the `.gitignore` files above it stop
//    applying there. A `.git` git passes over (a stray folder holding only
//    HEAD, an empty one, and inside a repository a `.git` file that names
//    no git folder) starts nothing.
// Each ignore file is read and compiled once a run: by the first walk that
// meets it, kept by the folder that holds it (`kept_ignores`), and taken
// from there by the others, though it changed meanwhile. An entry passes
// over the files whose rules all need a byte its name lacks, and looks no
// further up a list of files where none from there up can concern it.
// Rules are decided in this order, the first that matches winning: the
// `.ignore` files, deepest first; the `.gitignore` files of the current
// repository, deepest first; its info/exclude; the global excludes file.
// Within one file the last matching line wins (see ignore_file.hpp). An
// ignored directory is not entered, so nothing below it can be kept again.
//
// Where the analysed folder lies in a git work tree, a file git tracks is
// never left out by git's rules (git applies them to untracked files only):
// the switches may carry the files git tracks there (asked for when the
// walk first meets an entry git's rules leave out), and then a file the
// git rules would leave out is kept when it is tracked, and a folder they
// would leave out is entered when it holds a tracked file, for its tracked
// files alone. In a repository of its own below the root (a submodule, one
// nested untracked), whose files git lists there alone, the files that
// repository tracks are asked for (Tracked::nested_files). The `.ignore` files and the hidden rule apply to tracked
// files as to any other.
//
// A root below the analysed folder (`Switches::analysed`: JavaScript's
// `src`) is walked as the walk from the analysed folder would walk it: the
// `.ignore` files of the folders from the analysed folder down to the
// root's parent apply, each from its own folder (anchored rules included),
// as git applies a parent folder's `.gitignore` (git's own files of those
// folders are read as the files above the root, below); a folder of that
// way, the root included, that the hidden rule or a `.ignore` file leaves
// out leaves the walk empty, and one git's rules leave out leaves it the
// files git tracks.
//
// Always: the analysed folder itself is walked whatever its name or the
// rules say (though git lists no untracked file of a folder its rules
// leave out); the `.ignore` files above the analysed folder never apply,
// nor does any ignore file above the top of its work tree; entries named `.git` are
// never visited; symbolic
// links are reported as such and never followed, and an ignore file of the
// tree that is a symbolic link, wherever it leads, is not read (git refuses
// those too) but noted as one that cannot be read (the repository's
// info/exclude, no file of the tree, is read through its links as git
// reads it: see repository.hpp); patterns match
// case-sensitively. The root is opened by its path, every folder below it
// from the folder above, held open, name by name with no link followed
// (one swapped for a link meanwhile is not entered), and the ignore files
// are read from the folder that holds them the same way (the `.gitignore`
// files above the root from the folders on the way down from the work
// tree's top, reached so from its real path, and the `.ignore` files above
// it from the analysed folder, opened by its path as the root is): the
// walk reaches a path of
// any length. A folder the walk would enter but cannot list (no
// permission) and an ignore file it cannot read (a link, a named pipe so
// named, one it may not read) are noted where the switches say (`unreached`) and
// passed over; the walk goes on; the user's own global excludes file is
// noted apart (Unreached::note_users). Entries come in directory order,
// which the file system decides: sort where order matters.
#pragma once

#include "plugin-api/walk_context.hpp"
#include "plugins/walker/git_config.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace plugins::walker {

struct Switches {
  bool gitignore = true;
  bool ignore_files = true;
  bool hidden = true;
  // The files git tracks, asked for when git's rules first leave out an
  // entry (none: they leave out tracked files too).
  api::Tracked* tracked = nullptr;
  // Where what the walk cannot reach is noted (none: it is passed over).
  api::Unreached* unreached = nullptr;
  // The ignore files the run's walks have read and compiled: the walk
  // takes a file kept there rather than read it again, and keeps there
  // those it reads (none: it keeps them for itself alone).
  api::KeptIgnoreFiles* kept_ignores = nullptr;
  // Where the readers of the tree's manifests note those they cannot read
  // (none: passed over). The walk itself notes nothing there.
  api::UnreadManifests* manifests = nullptr;
  // The analysed folder, where the walk's root lies below it (a source
  // root): the ignore files of the folders from it down to the root's
  // parent apply, and the folders of that way are judged as a walk from it
  // judges them. Empty, or a root that is no path below it as written: the
  // walk starts at its root alone.
  std::filesystem::path analysed = {};
};

enum class EntryType : std::uint8_t { file, directory, symlink, other };

// One entry below the root. The views live until the callback returns.
struct Entry {
  std::string_view path;      // the root joined with `relative`
  std::string_view relative;  // below the root, components joined by "/"
  std::string_view name;      // the last component
  EntryType type;             // the entry's own type; links are not followed
  size_t depth;               // 1 for the root's children
};

enum class Visit : std::uint8_t { enter, prune };

using EntryCallback = std::function<Visit(const Entry&)>;

// Walks below `root`. For a directory, `prune` keeps the walk out of it;
// for other entries the answer does not matter. The global excludes file is
// found from `dirs` (see git_config.hpp).
void walk(const std::filesystem::path& root, const Switches& switches, const UserDirs& dirs,
          const EntryCallback& on_entry);

// As above, with HOME and XDG_CONFIG_HOME from the environment.
void walk(const std::filesystem::path& root, const Switches& switches, const EntryCallback& on_entry);

}  // namespace plugins::walker
