/*
 * Describes filesystem entries from stat data and tells whether two destinations are one file.
 * entry_at and entry_in turn a stat result into an Entry through kind_of, and destination() takes
 * the Destination that place() works out. same_file compares first where the paths lead, then what
 * they reach.
 */
#include "platform/file/destination.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "platform/file/placement.hpp"

namespace fileio {
namespace {

namespace fs = std::filesystem;

bool holds_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

EntryKind kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return EntryKind::regular;
  if (S_ISDIR(st.st_mode)) return EntryKind::directory;
  if (S_ISLNK(st.st_mode)) return EntryKind::link;
  // A character device with these device numbers counts as the null device, whatever its name.
  if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) return EntryKind::null_device;
  return EntryKind::other;
}

}  // namespace

bool Entry::same_as(const Entry& other) const {
  // Both must exist, so two missing entries, whose numbers are all zero, never match.
  return exists() && other.exists() && device == other.device && inode == other.inode &&
         (mode & S_IFMT) == (other.mode & S_IFMT) && rdev == other.rdev;
}

Entry entry_at(const fs::path& path, Follow follow) {
  // A NUL would end the name the system sees early: such a path names
  // nothing rather than a shorter one.
  if (path.empty() || holds_nul(path)) return {};
  struct stat st {};
  // stat follows links and lstat does not, so with Follow::yes a dangling link fails here and
  // gives none.
  const int got = follow == Follow::yes ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (got != 0) return {};
  return Entry{kind_of(st), st.st_dev, st.st_ino, st.st_mode, st.st_rdev};
}

Entry entry_in(int folder, const std::string& name, Follow follow) {
  if (name.find('\0') != std::string::npos) return {};
  struct stat st {};
  int flags = follow == Follow::yes ? 0 : AT_SYMLINK_NOFOLLOW;
  // With an empty name, AT_EMPTY_PATH makes fstatat describe the folder itself.
  if (name.empty()) flags |= AT_EMPTY_PATH;
  if (::fstatat(folder, name.c_str(), &st, flags) != 0) return {};
  return Entry{kind_of(st), st.st_dev, st.st_ino, st.st_mode, st.st_rdev};
}

Destination destination(const fs::path& path, const fs::path& base) { return place(path, base).destination; }

bool same_file(const Destination& a, const Destination& b) {
  // Lexical text is compared only when either path leads nowhere: "a/../b" and "b" from the same
  // base are both "/base/b".
  if (a.leads_to && b.leads_to ? *a.leads_to == *b.leads_to : a.lexical == b.lexical) return true;
  // Otherwise it falls back to identity, which catches a link and its target, or two hard links.
  return a.target.same_as(b.target);
}

}  // namespace fileio
