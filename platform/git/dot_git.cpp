/*
 * Turns a `.git` entry or a `commondir` file into the folder it names. gitdir_text and
 * commondir_text only trim raw text: they drop trailing line ends and cut at the first NUL.
 * git_folder resolves a `.git` folder directly, or reads a `.git` file's "gitdir: " line and
 * resolves that path from the entry's parent. common_folder reads `commondir` the same way, from
 * the git folder, and reports each failure with the file's shown path.
 */
#include "platform/git/dot_git.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/file/resolve.hpp"
#include "platform/text/escape.hpp"

namespace gitio {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGitDirPrefix = "gitdir: ";

std::string_view without_line_ends(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// `path` made absolute against the current directory; empty when that
// cannot be told.
fs::path absolute_path(const fs::path& path) {
  if (path.is_absolute()) return path;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? fs::path() : absolute;
}

}  // namespace

std::optional<std::string_view> gitdir_text(std::string_view text) {
  if (!text.starts_with(kGitDirPrefix)) return std::nullopt;
  text = without_line_ends(text);
  // The size is checked after the line ends are dropped, so "gitdir: \r\n" is refused. "gitdir:
  // \0" still passes and gives the empty path. For example, "gitdir: ../x\r\n" yields "../x".
  if (text.size() == kGitDirPrefix.size()) return std::nullopt;
  return up_to_nul(text.substr(kGitDirPrefix.size()));
}

std::string_view commondir_text(std::string_view text) { return up_to_nul(without_line_ends(text)); }

std::optional<fs::path> git_folder(const fs::path& dot_git) {
  const fs::path entry = absolute_path(dot_git);
  struct stat st {};
  // An empty `entry` means the current directory could not be told, so it is treated like nothing
  // there.
  if (entry.empty() || ::stat(entry.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return fileio::resolve_links(entry, "/");
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  // The reader refuses a file swapped meanwhile for anything else.
  const auto read = fileio::read_regular_file(entry, kMaxGitFileBytes);
  if (!read.ok() || !*read) return std::nullopt;
  const std::optional<std::string_view> named = gitdir_text(**read);
  if (!named) return std::nullopt;
  // Taken from the folder that holds the entry, not from where a link at
  // the entry leads.
  return fileio::resolve_links(fs::path(std::string(*named)), entry.parent_path());
}

error::Result<fs::path> common_folder(const fs::path& git) {
  const fs::path file = absolute_path(git) / "commondir";
  struct stat st {};
  // lstat rather than stat, so a `commondir` link to nothing counts as present and ends in an
  // error. Only an lstat failure falls back to `git` itself.
  if (::lstat(file.c_str(), &st) != 0) return git;
  const std::string shown = text::shown_path(file);
  auto read = fileio::read_regular_file(file, kMaxCommonDirBytes);
  if (!read.ok()) return std::move(read).error().context("reading " + shown);
  // A read that succeeds but returns no file is reported as the file not existing.
  if (!*read) return error::Error("reading " + shown + ": " + std::generic_category().message(ENOENT));
  if ((*read)->empty()) return error::Error("reading " + shown + ": the file is empty");
  const std::string_view named = commondir_text(**read);
  // A relative path is taken from the git folder, the parent of `file`.
  auto common = fileio::resolve_links(fs::path(std::string(named)), file.parent_path());
  if (!common) {
    return error::Error(shown + " names " + text::shown_path(fs::path(std::string(named))) + ", which leads nowhere");
  }
  return std::move(*common);
}

}  // namespace gitio
