// Reading a file of a tree under analysis through the descriptor it is
// judged by. A file is opened once, name by name, with no symbolic link
// followed on the way or at its end: a second process that swaps the file,
// or a folder on its way, for a link to another place between the walk that
// listed it and its reading makes the read fail, never read the other
// place. What is read is what the opened descriptor is: a regular file, or
// the refusal of read.hpp. The names are taken from an open folder, so a
// path of any length reads (PATH_MAX bounds one call, not the depth of a
// tree): the paths git checks out below a deep checkout folder too.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/file/way_down.hpp"

namespace fileio {

// The folder `path` (absolute, lexically normal) names, opened O_PATH with
// no link followed anywhere on its way; a negative descriptor and errno set
// (ELOOP where a name on the way is a link, ENOTDIR where one is no folder)
// when it cannot be.
Descriptor open_unlinked_folder(const std::filesystem::path& path);

// The entry `name` (one name, no "/") of the open folder `folder`, read
// whole when it is a regular file and no link, up to `max_bytes`: as
// read_regular_file, but a symbolic link there is refused ("a symbolic
// link, not a regular file") rather than followed. None when nothing is
// there.
error::Result<std::optional<std::string>> read_file_at(int folder, std::string_view name,
                                                       std::size_t max_bytes = kNoLimit);

// The regular file at the absolute `path`, read as read_file_at reads it,
// with no link followed on its whole way from "/": for a file whose path is
// made of real folders alone (one a walk listed below a canonical root).
// A path that is not absolute, or holds "." or ".." names, is refused.
error::Result<std::optional<std::string>> read_unlinked_file(const std::filesystem::path& path,
                                                             std::size_t max_bytes = kNoLimit);

// The metadata of the entry at the absolute `path`, as stat(2) gives it (a
// link at its end followed); where the path is longer than one call takes,
// its folder is reached name by name with no link followed and the entry
// looked at from there. 0, or -1 with errno set.
int stat_at_any_length(const std::filesystem::path& path, struct stat& st);

// Many files read as read_unlinked_file reads them, each from the folder
// that holds it, reached from the folder that held the one read before: a
// way down from "/" is kept (way_down.hpp), so that the files of a tree
// read in the order of their paths cost the folders the way goes up and
// down between them, not the whole depth of each (a file in every folder
// of a nest thousands deep would cost the square of its depth, opened from
// "/" each time). No link is followed on the way: a folder is entered by
// its name from the one above it, and one swapped for a link meanwhile is
// not entered; one the way holds already is not left for what its path
// names now, so a file is read from the folder that was there (never from
// where a link swapped in leads). It holds the descriptors of one way.
class UnlinkedReader {
 public:
  UnlinkedReader();
  UnlinkedReader(const UnlinkedReader&) = delete;
  UnlinkedReader& operator=(const UnlinkedReader&) = delete;

  // The regular file at the absolute `path`, as read_unlinked_file gives it.
  error::Result<std::optional<std::string>> read(std::string_view path, std::size_t max_bytes = kNoLimit);

  // The metadata of the entry at the absolute `path`, a link at its end
  // followed, as stat_at_any_length gives it: looked at from its folder
  // where that is reached with no link on the way, else as
  // stat_at_any_length looks. 0, or -1 with errno set.
  int stat(std::string_view path, struct stat& st);

  // The metadata of the entry at the absolute `path` itself (a link there
  // is not followed), looked at from its folder reached with no link on
  // the way. 0, or -1 with errno set (ELOOP where a name on the way is a
  // link, ENOENT where nothing is there).
  int lstat(std::string_view path, struct stat& st);

  // The deepest folder on the way to the absolute `path` that is reached
  // with no link followed: the folder that holds its last name, or the one
  // that holds the first link on its way, `rest` set to the names of
  // `path` below it (one name or more, joined by "/"). -1, with errno set,
  // when there is none (ENOENT where nothing is there, ENOTDIR where a name
  // on the way is no folder, EINVAL for a path that is not plain or names
  // nothing between two "/").
  int last_unlinked(std::string_view path, std::string_view& rest);
  // After last_unlinked(path, …), or this, for the same `path`: the folder
  // above the one given last, `rest` set to the names of `path` below it.
  // -1, with errno set, at the top or where it cannot be reached again. The
  // folders the way holds are given without leaving the way, so that the
  // next path near the last costs no folder reached again.
  int up_from_last(std::string_view path, std::string_view& rest);

  // The folder `folder` (absolute, with no "." or ".." name), reached with
  // no link followed and held until the reader goes elsewhere; -1, with
  // errno set, when it cannot be (ELOOP where a name on the way is a link,
  // ENOTDIR where one is no folder, EINVAL for a path that is not plain).
  int folder(std::string_view folder);

 private:
  // `folder`, plain and absolute, as `folder` reaches it.
  int reach(std::string_view folder);

  WayDown way_;
  // How many folders above the way's deepest up_from_last gave last (0:
  // last_unlinked gave the deepest).
  std::size_t above_ = 0;
};

// The reason read_file_at gives for a symbolic link.
inline constexpr std::string_view kLinkRefused = "a symbolic link, not a regular file";

}  // namespace fileio
