// The source files of one language under an analysis root.
#pragma once

#include "plugins/walker/walk.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plugins::walker {

// The tests every walk of source files makes, for a caller that walks with
// `walk` itself and must decide as `source_files` does.
//
// The extension of a file name: the text after its last ".", when that dot
// is not the name's first character ("a.tar.gz": "gz"; ".c", "Makefile":
// none; "a.": empty).
std::optional<std::string_view> extension_of(std::string_view name);
// Whether `text` is one of `list`, byte for byte.
bool listed_in(std::span<const std::string> list, std::string_view text);
// Whether a folder on the way to `relative` (a path below the root,
// components joined by "/": "a/b/c.cpp" passes a and b) is named in
// `list`: a walk that prunes those folders never reaches it.
bool below_listed_folder(std::string_view relative, std::span<const std::string> list);
// Whether an entry named as a source (its extension is one sought) is one:
// a regular file (whatever the length of its path: it is read name by
// name, platform/file/unlinked.hpp). A named pipe, a socket or a device so
// named are noted where the switches say (`unreached`), with what they
// are; a symbolic link or a folder is no source, without a word.
bool reachable_source(const Entry& entry, const Switches& switches);

// Walks `root` with the switches (see walk.hpp) and returns the regular files
// whose extension (the text after the last "." of the name, when that dot is
// not the name's first character) equals one of `extensions` byte for byte.
// A directory below the root whose name equals one of `skip_dirs` is pruned
// with everything below it; files of that name are still collected. Symbolic
// links are never collected, nor is anything else that is no regular file
// (see reachable_source).
//
// Each path is the root joined with the file's path below it, as text (a
// node id as it stands; it converts to std::filesystem::path where a file
// is opened). The list is
// sorted by the bytes of those paths, so that every run on every machine
// returns the same list in the same order ("pkg.py" before
// "pkg/__init__.py"). Never fails: unreadable directories and files are
// skipped, and an unreadable root yields an empty list. A file whose name
// reads as another's once repaired as UTF-8 is left out (see Twin).
std::vector<std::string> source_files(const std::filesystem::path& root,
                                     std::span<const std::string> skip_dirs, const Switches& switches,
                                     std::span<const std::string> extensions);

// As above, with the global excludes file found from `dirs`.
std::vector<std::string> source_files(const std::filesystem::path& root,
                                     std::span<const std::string> skip_dirs, const Switches& switches,
                                     std::span<const std::string> extensions, const UserDirs& dirs);

// The source files of one walk (as `source_files` lists them), and the
// directories that walk enters whose name is one of `folder_names`, written
// as the files are, ordered by their depth below the root and then by their
// bytes ("include" before "a/include" before "b/include").
//
// Two names that differ only in bytes that are no UTF-8 ("bad\xfex.py",
// "bad\xffx.py") read as one once repaired ("bad\u{fffd}x.py"), which is
// what a node id holds: of such files only the first (in byte order) is
// listed, and each one left out is given in `twins` beside the one kept.
struct Twin {
  std::string kept;
  std::string left_out;
};
struct SourcesAndFolders {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  std::vector<Twin> twins;
};
SourcesAndFolders sources_and_folders(const std::filesystem::path& root, std::span<const std::string> skip_dirs,
                                      const Switches& switches, std::span<const std::string> extensions,
                                      std::span<const std::string> folder_names);

}  // namespace plugins::walker
