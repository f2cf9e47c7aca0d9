// Which configuration files are the analysed tree's, and which of those the
// loader reads.
//
// The analysed tree is often someone else's: a checkout that a CI job or a
// reviewer runs the program on, whose every file a pull request may change.
// A configuration file is the tree's when the way the system takes to open
// it enters the checkout that holds the analysed folder, read wide
// (gitio::outermost_checkout: a submodule's superproject too, and the
// analysed folder itself outside every work tree; wider is the stricter
// here, where the cargo lock places read it narrower for the same reason,
// plugins/languages/rust/cargo/lock_owner.hpp): the file lies there as its
// path is written, or a folder on its way or the file itself is a link into
// it (a `vorlix.toml` of the tree or of the checkout
// around it, found or given with `--config ci/vorlix.toml`, also through a
// link of the user's that leads there). The tree then has a say in what is
// read, and the file is read only where it leads inside the checkout: one
// that is a symbolic link to outside it (to /etc/passwd, to
// ~/.cargo/credentials.toml, to a TOML file that would set the run) or to a
// file the system makes (under /proc, /dev or /sys) is refused, naming the
// file and nothing of where it leads, whether that exists or not: even a
// parser's message about such a file would tell some of its text. A file
// whose way never enters the checkout is the user's own, read wherever it
// leads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file/descriptor.hpp"

namespace cli::config {

enum class TreeFile : std::uint8_t {
  absent,   // nothing there (or a link that leads nowhere, inside the tree)
  inside,   // an entry inside the tree: read it (the reader refuses what is no regular file)
  refused,  // leads outside the tree, or to a file the system makes
};

// Where the entry `file` of the folder `tree` (canonical) or of a folder
// below it leads. Nothing is opened for reading.
TreeFile judge_tree_file(const std::filesystem::path& tree, const std::filesystem::path& file);

// As judge_tree_file, and where the entry is a regular file inside the tree,
// that file opened for reading in `opened`, by a way beneath the tree that
// follows no link out of it and is judged again on the descriptor (a file
// of the system's own file systems is refused there too): what is read
// from it is what was judged, whatever a second process swaps for a link
// in the meantime. `opened` stays closed for `inside` where the entry is no
// regular file (the reader says what it is).
TreeFile open_tree_file(const std::filesystem::path& tree, const std::filesystem::path& file,
                        fileio::Descriptor& opened);

// Where the way to `file` first enters `checkout`, as the system takes it
// name by name from the current directory `cwd` (a real path) or from "/",
// following every symbolic link on it: the first name it looks up inside
// the checkout, with the folder it looks it up in and the names still to
// take (an absolute path below `checkout`, for judge_tree_file). None when
// the way never looks a name up there, or ends before it does (nothing
// there, links that loop): a ".." that leaves the current directory inside
// the checkout looks nothing up in it.
std::optional<std::filesystem::path> way_into(const std::filesystem::path& checkout,
                                              const std::filesystem::path& file, const std::filesystem::path& cwd);

// Why a refused file of the tree is not read, naming `file` alone.
std::string refused_tree_file(const std::filesystem::path& file);

}  // namespace cli::config
