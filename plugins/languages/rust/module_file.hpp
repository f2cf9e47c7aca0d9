// Which files the module walk may open. The analysed tree is read, not
// trusted: a `#[path = "/etc/passwd"]`, a `../../..` path, a module file
// that is a symbolic link leading out of the tree, or a target root that
// cargo reports outside it must bring nothing of that file (its text, its
// measures, its names) into the graph. So a file is judged by its canonical
// path (links followed, `.` and `..` gone), and that path is also its
// identity: two spellings of one file are one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/error/error.hpp"
#include "platform/file/unlinked.hpp"

namespace plugins::rust {

struct ModuleFile {
  enum class Where : std::uint8_t {
    Inside,   // under the analysed root: read `read_path`
    Outside,  // resolves outside the root (existing or not): never opened
    Unknown,  // no canonical path (missing, unreadable): reading it fails
  };
  Where where = Where::Unknown;
  // Inside: the canonical path. Unknown: the path as given.
  std::filesystem::path read_path;
  // The canonical path; for Unknown, the absolute path with `.` and `..`
  // removed as text.
  std::string identity;
};

class TreeBoundary {
 public:
  // `root` is the analysed directory; it is made canonical here.
  explicit TreeBoundary(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }
  ModuleFile locate(const std::filesystem::path& path) const;
  // Whether `path` leads outside the root once its symbolic links are
  // followed, whether or not anything is at its end (a missing file, a
  // dangling link): where a path would lead is known without asking what
  // exists there. A relative path is taken from the current directory; a
  // path whose links loop leads nowhere, so not outside.
  bool leads_outside(const std::filesystem::path& path) const;
  // Whether a canonical path is the root or below it.
  bool contains(const std::filesystem::path& canonical) const;
  // Whether `path` names an entry, where that is told from the folders
  // held on the way to the path looked at before: a path written plainly
  // below the root (absolute, no "." or ".." name, no empty one) with no
  // link on its way or at its end is its own canonical path, and lies
  // inside. Nothing for any other, which is judged by its canonical path.
  // A module walk goes from a file to the files beside and below it, so
  // that a module deep below costs the bytes of its path, not its depth.
  std::optional<bool> exists_inside(const std::filesystem::path& path) const;
  // The regular file at the canonical `path` inside the root, read as
  // fileio::read_unlinked_file reads it, from the folders held.
  error::Result<std::optional<std::string>> read_inside(const std::filesystem::path& path,
                                                        std::size_t max_bytes) const;

 private:
  std::filesystem::path root_;
  std::string below_;  // the root's text with a "/" after it, which a path inside begins with
  // The folders held from one look to the next: looking is no change of
  // the boundary.
  mutable fileio::UnlinkedReader reader_;
};

}  // namespace plugins::rust
