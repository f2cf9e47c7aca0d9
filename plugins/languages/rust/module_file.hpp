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
#include <string>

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

 private:
  std::filesystem::path root_;
};

}  // namespace plugins::rust
