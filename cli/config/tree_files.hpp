// Which configuration files of the analysed tree the loader reads.
//
// The analysed tree is often someone else's: a checkout that a CI job or a
// reviewer runs the program on. Its `vorlix.toml` and `Cargo.toml` are read
// for the project's configuration only where they lead to a file inside the
// tree: one that is a symbolic link to outside it (to /etc/passwd, to
// ~/.cargo/credentials.toml, to a TOML file that would set the run) or to a
// file the system makes (under /proc, /dev or /sys) is refused, naming the
// link and nothing of where it leads, whether that exists or not: even a
// parser's message about such a file would tell some of its text. A
// current directory that lies inside the tree holds the tree's files too;
// the files of a current directory elsewhere, like a `--config` file, are
// the user's own and are read wherever they lead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace cli::config {

enum class TreeFile : std::uint8_t {
  absent,   // nothing there (or a link that leads nowhere, inside the tree)
  inside,   // an entry inside the tree: read it (the reader refuses what is no regular file)
  refused,  // leads outside the tree, or to a file the system makes
};

// Where the entry `file` of the folder `tree` (canonical) or of a folder
// below it leads. Nothing is opened for reading.
TreeFile judge_tree_file(const std::filesystem::path& tree, const std::filesystem::path& file);

// Whether `folder` (absolute) is the canonical `tree` or lies below it,
// once its links are followed: its files are then the tree's.
bool holds_tree_files(const std::filesystem::path& tree, const std::filesystem::path& folder);

// Why a refused file of the tree is not read, naming `file` alone.
std::string refused_tree_file(const std::filesystem::path& file);

}  // namespace cli::config
