#include "platform/file/unlinked.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fileio {
namespace {

namespace fs = std::filesystem;

error::Error unlinked_failure(int err) {
  if (err == ELOOP) return error::Error("a symbolic link is on its way");
  return error::Error(std::strerror(err));
}

// Each name of `path` below "/" opened from the folder before, no link
// followed: the way for a path too long for one call, or a kernel without
// openat2.
Descriptor folder_name_by_name(const fs::path& path) {
  Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const fs::path& name : path.relative_path()) {
    if (folder.get() < 0) break;
    if (name.empty()) continue;
    const int next = ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int err = errno;
      struct stat st {};
      const bool link = ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      folder = Descriptor(-1);
      errno = link ? ELOOP : err;
      break;
    }
    folder = Descriptor(next);
  }
  return folder;
}

// Whether `path` is absolute and holds no "." or ".." name: a look at its
// text alone, which allocates nothing.
bool plain_absolute(std::string_view path) {
  if (!path.starts_with('/')) return false;
  // Only a name that begins with "." can be one: each is looked at. The
  // dots are sought, rarer in a path than its "/" (a search for "/." stops
  // at every name of a deep path).
  for (std::size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', dot + 1)) {
    if (path[dot - 1] != '/') continue;
    const std::string_view rest = path.substr(dot + 1);
    if (rest.empty() || rest.front() == '/') return false;
    if (rest.front() == '.' && (rest.size() == 1 || rest[1] == '/')) return false;
  }
  return true;
}

}  // namespace

Descriptor open_unlinked_folder(const fs::path& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0) return Descriptor(static_cast<int>(fd));
  // ENAMETOOLONG: a path longer than one call takes; ENOSYS, EPERM: no
  // openat2 (or a filter that forbids it); EAGAIN: the kernel gave up.
  if (errno == ENAMETOOLONG || errno == ENOSYS || errno == EPERM || errno == EAGAIN) {
    return folder_name_by_name(path);
  }
  return Descriptor(-1);
}

error::Result<std::optional<std::string>> read_file_at(int folder, std::string_view name, std::size_t max_bytes) {
  const std::string own(name);
  // The kind is looked at before opening, as read_regular_file does (a
  // device is never opened); what is read is judged on the descriptor.
  struct stat st {};
  if (::fstatat(folder, own.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return error::Error(std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return error::Error(std::string(kLinkRefused));
  if (!S_ISREG(st.st_mode)) return refusal_of_kind(st.st_mode);
  const Descriptor fd(::openat(folder, own.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    if (errno == ELOOP) return error::Error(std::string(kLinkRefused));
    return error::Error(std::strerror(errno));
  }
  auto text = read_opened(fd.get(), max_bytes);
  if (!text.ok()) return std::move(text).error();
  return std::optional<std::string>(std::move(*text));
}

error::Result<std::optional<std::string>> read_unlinked_file(const fs::path& path, std::size_t max_bytes) {
  const std::string_view text = path.native();
  const std::size_t slash = text.rfind('/');
  if (!plain_absolute(text) || slash == text.size() - 1) return error::Error("not a plain absolute path");
  const Descriptor folder = open_unlinked_folder(slash == 0 ? fs::path("/") : fs::path(text.substr(0, slash)));
  if (folder.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return unlinked_failure(errno);
  }
  return read_file_at(folder.get(), text.substr(slash + 1), max_bytes);
}

UnlinkedReader::UnlinkedReader() : way_(Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))) {}

int UnlinkedReader::folder(std::string_view folder) {
  if (!plain_absolute(folder)) {
    errno = EINVAL;
    return -1;
  }
  return reach(folder);
}

int UnlinkedReader::reach(std::string_view folder) {
  above_ = 0;
  std::string_view below = folder.substr(1);
  while (below.ends_with('/')) below.remove_suffix(1);
  way_.up_to(way_.common_levels(below));
  // The names the way shares are those of `below` up to there, byte for
  // byte.
  std::size_t at = way_.length();  // where the next name of `below` starts
  while (at < below.size()) {
    const std::size_t slash = below.find('/', at);
    const std::size_t end = slash == std::string_view::npos ? below.size() : slash;
    const std::string_view name = below.substr(at, end - at);
    if (name.empty()) {
      // "a//b": no name between; the way goes on to the next one.
      at = end + 1;
      continue;
    }
    if (!way_.down(name, O_PATH)) {
      const int err = errno;
      const int here = way_.folder();
      struct stat st {};
      const bool link = here >= 0 && ::fstatat(here, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(st.st_mode);
      errno = link ? ELOOP : err;
      return -1;
    }
    at = end + 1;
  }
  return way_.folder();
}

error::Result<std::optional<std::string>> UnlinkedReader::read(std::string_view path, std::size_t max_bytes) {
  const std::size_t slash = path.rfind('/');
  if (!plain_absolute(path) || slash == path.size() - 1) return error::Error("not a plain absolute path");
  const int at = reach(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
  if (at < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return unlinked_failure(errno);
  }
  return read_file_at(at, path.substr(slash + 1), max_bytes);
}

int UnlinkedReader::stat(std::string_view path, struct stat& st) {
  const std::size_t slash = path.rfind('/');
  if (plain_absolute(path) && slash != path.size() - 1) {
    const int at = reach(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
    if (at >= 0 && ::fstatat(at, std::string(path.substr(slash + 1)).c_str(), &st, 0) == 0) return 0;
  }
  // A link on the way, or nothing there: as the path itself is looked at.
  return stat_at_any_length(fs::path(path), st);
}

int UnlinkedReader::lstat(std::string_view path, struct stat& st) {
  const std::size_t slash = path.rfind('/');
  if (!plain_absolute(path) || slash == path.size() - 1) {
    errno = EINVAL;
    return -1;
  }
  const int at = reach(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
  if (at < 0) return -1;
  return ::fstatat(at, std::string(path.substr(slash + 1)).c_str(), &st, AT_SYMLINK_NOFOLLOW);
}

int UnlinkedReader::last_unlinked(std::string_view path, std::string_view& rest) {
  const std::size_t slash = path.rfind('/');
  // The way's names are those of the path byte for byte only where no
  // two "/" stand together.
  if (!plain_absolute(path) || slash == path.size() - 1 || path.find("//") != std::string_view::npos) {
    errno = EINVAL;
    return -1;
  }
  if (const int at = reach(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)); at >= 0) {
    rest = path.substr(slash + 1);
    return at;
  }
  if (errno != ELOOP) return -1;
  // The way ends at the folder that holds the link.
  const int at = way_.folder();
  if (at >= 0) rest = path.substr(1 + way_.length());
  return at;
}

int UnlinkedReader::up_from_last(std::string_view path, std::string_view& rest) {
  if (above_ >= way_.depth()) {
    errno = ENOENT;
    return -1;
  }
  const std::size_t level = way_.depth() - ++above_;
  int at = way_.held(level);
  if (at < 0) {
    // One the way does not hold is reached again from the nearest held.
    way_.up_to(level);
    above_ = 0;
    at = way_.folder();
  }
  if (at >= 0) rest = path.substr(1 + way_.length_at(level));
  return at;
}

int stat_at_any_length(const fs::path& path, struct stat& st) {
  if (::stat(path.c_str(), &st) == 0) return 0;
  if (errno != ENAMETOOLONG) return -1;
  const std::string_view text = path.native();
  const std::size_t slash = text.rfind('/');
  if (!plain_absolute(text) || slash == 0 || slash == text.size() - 1) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const Descriptor folder = open_unlinked_folder(fs::path(text.substr(0, slash)));
  if (folder.get() < 0) return -1;
  const std::string name(text.substr(slash + 1));
  return ::fstatat(folder.get(), name.c_str(), &st, 0);
}

}  // namespace fileio
