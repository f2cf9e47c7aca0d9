// A repository's `.git` entry and its `commondir` file, read as git reads
// them: every place that needs the git folder of a work tree (where its
// exclude file lies, whether a path leads into it) asks here, so that all
// agree with git and with each other.
//
// A `.git` entry is a folder (the git folder itself, or a link to one) or a
// file that names the git folder on one line, "gitdir: PATH", as a linked
// work tree or a submodule has it. A git folder may name a common folder in
// its `commondir` file (a linked work tree's git folder names the main
// repository's), where the objects, refs, configuration, hooks and exclude
// file live. Git reads both files whole, however long, drops the line feeds
// and carriage returns at their end, and takes the path up to the first NUL
// byte; a relative path is taken from the folder that holds the `.git`
// entry, or from the git folder for `commondir`. Git takes nothing else
// away: blanks before or after the path are part of it, and "gitdir:" must
// be followed by exactly one blank.
//
// The files are those of a tree under analysis, which may be anything: only
// regular files are read (a named pipe or a device never is), up to a bound.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/file/read.hpp"

namespace gitio {

// The largest `.git` file git reads: one byte more and it is "too large to
// be a .git file", which names no git folder.
inline constexpr std::size_t kMaxGitFileBytes = std::size_t{1} << 20;

// The most of a `commondir` file read here. Git sets no bound, but git
// itself writes a path and a line feed there; a larger file cannot be read
// (common_folder fails), so a caller that must know the common folder can
// refuse what it cannot judge.
inline constexpr std::size_t kMaxCommonDirBytes = fileio::kMaxSourceBytes;

// The path the text of a `.git` file names, as git takes it: the text must
// begin with "gitdir: "; the line feeds and carriage returns at its end are
// dropped; the path is what follows "gitdir: ", up to the first NUL byte
// (so "gitdir: \0…" names the empty path: the folder of the `.git` file).
// None where git refuses the text: it begins otherwise, or nothing follows
// "gitdir: " once the line ends are dropped.
std::optional<std::string_view> gitdir_text(std::string_view text);

// The path the text of a `commondir` file names, as git takes it: the line
// feeds and carriage returns at its end dropped, up to the first NUL byte.
std::string_view commondir_text(std::string_view text);

// The git folder the `.git` entry `dot_git` makes (relative paths taken from
// the current directory), absolute and its links followed: the folder it is
// or leads to, or the folder a `.git` file names. None where git takes no
// git folder from it: nothing there, no regular file nor folder (a named
// pipe), a file git refuses (see gitdir_text) or that cannot be read, or one
// larger than kMaxGitFileBytes; and where the path it names leads nowhere
// (its links loop). Whether a repository is there is not looked at.
std::optional<std::filesystem::path> git_folder(const std::filesystem::path& dot_git);

// The common folder of the git folder `git` (absolute, its links followed):
// the folder its `commondir` file names, links followed, or `git` itself
// when it has no such file. An error where git cannot read the file and gives
// up on the repository (an empty one, a folder, a link to nothing, one it may
// not read), where it is no regular file (git would wait on a named pipe for
// ever), where it is larger than kMaxCommonDirBytes, or where the path it
// names leads nowhere; the message says why, naming the file.
error::Result<std::filesystem::path> common_folder(const std::filesystem::path& git);

}  // namespace gitio
