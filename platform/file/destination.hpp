// What a path names before it is written or read: the entry itself (a link
// is a link) or what it leads to, and where the path leads once its links
// are followed. The places that judge a path a file will be written to --
// whether it may go there, whether two paths are one file, whether the
// writer may replace it -- ask here rather than each with its own `stat`.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fileio {

enum class EntryKind {
  none,         // nothing there (or the path cannot name anything: it holds a NUL)
  regular,      // a regular file
  directory,    // a folder
  link,         // a symbolic link (only when links are not followed)
  null_device,  // the null device, known by its device numbers whatever its name
  other,        // anything else: a named pipe, a socket, another device
};

// One entry as the system describes it; the numbers are those of `stat`
// and are zero when `kind` is `none`.
struct Entry {
  EntryKind kind = EntryKind::none;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;  // the type and permission bits
  dev_t rdev = 0;   // the device numbers of a device

  bool exists() const { return kind != EntryKind::none; }
  // The same entry: the same device and inode of the same type, and for a
  // device the same device numbers.
  bool same_as(const Entry& other) const;
};

enum class Follow { no, yes };

// What `path` names, relative paths taken from the current directory: the
// entry itself (`Follow::no`, a link is `link`) or what its links lead to
// (`Follow::yes`; a dangling or looping link is `none`).
Entry entry_at(const std::filesystem::path& path, Follow follow);

// The same for the entry `name` of the open folder `folder` (the folder
// itself for an empty name).
Entry entry_in(int folder, const std::string& name, Follow follow);

// Why a path leads nowhere.
enum class Nowhere {
  nul,   // it holds a NUL character, which no file name can
  loop,  // its symbolic links loop, are more than 40, or one cannot be read
};

// A path judged once: where it leads and what is there.
struct Destination {
  // The absolute path it leads to, links followed (see resolve_links), or
  // why it leads nowhere.
  std::optional<std::filesystem::path> leads_to;
  std::optional<Nowhere> nowhere;
  // The path made absolute and lexically normal, links not followed: what
  // tells two paths apart when one leads nowhere.
  std::filesystem::path lexical;
  Entry itself;  // the path's own entry: a link is a link
  Entry target;  // what it leads to, links followed
  // The first symbolic link on its way (the path itself, when it is one):
  // its absolute path, without links.
  std::optional<std::filesystem::path> first_link;
};

// Judges `path`, relative paths taken from the absolute folder `base`.
// Nothing is opened or created.
Destination destination(const std::filesystem::path& path, const std::filesystem::path& base);

// Whether two paths are one file: they lead to the same place (written the
// same way, lexically, when either leads nowhere), or both name one existing
// file (through a link, or as two hard links of it).
bool same_file(const Destination& a, const Destination& b);

}  // namespace fileio
