#include "platform/file/tree.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/file/read.hpp"

namespace fileio {
namespace {

namespace fs = std::filesystem;

// The root without a trailing separator, so that comparisons see its last
// component.
fs::path without_trailing_separator(const fs::path& root) {
  fs::path normal = root.lexically_normal();
  if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
  return normal;
}

// The path below the root, lexically; empty when it leaves the root.
fs::path below(const fs::path& root, const fs::path& path) {
  const fs::path normal = (path.is_absolute() ? path : root / path).lexically_normal();
  fs::path relative = normal.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return {};
  return relative;
}

Place place_of(const struct stat& st) { return S_ISREG(st.st_mode) ? Place::regular_file : Place::other; }

// How many times a way that the kernel gave up on is tried again.
constexpr int kBeneathTries = 64;

// How many folders above the one that holds a link a path looked at
// nearby is followed from, one after the other, where the link leads
// above it, before it is followed from the root.
constexpr int kLevelsUp = 8;

// `path` (relative) opened beneath the folder `from` with `flags`, no
// absolute link, ".." or link that leads out of `from` followed (EXDEV). A
// rename or a mount anywhere on the system while a ".." of the way is
// taken makes the kernel give up (EAGAIN) rather than risk a way out: the
// call is made again, up to kBeneathTries times. The descriptor, or -1
// with errno set.
int open_beneath(int from, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<unsigned>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  for (int tries = 0; tries < kBeneathTries; ++tries) {
    fd = ::syscall(SYS_openat2, from, path, &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) break;
  }
  return static_cast<int>(fd);
}

}  // namespace

namespace detail {

Place place_by_canonical_path(const std::filesystem::path& root, const std::filesystem::path& relative) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath((root / relative).c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return Place::nothing;
  if (below(root, resolved.get()).empty()) return Place::outside;
  struct stat st {};
  if (::stat(resolved.get(), &st) != 0) return Place::nothing;
  return place_of(st);
}

}  // namespace detail

namespace {

// Where the kernel lacks openat2: the file at the canonical path, opened
// and then judged by the canonical path of its descriptor.
Place open_by_canonical_path(const fs::path& root, const fs::path& relative, int flags, Descriptor& file) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath((root / relative).c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return Place::nothing;
  if (below(root, resolved.get()).empty()) return Place::outside;
  Descriptor opened(::open(resolved.get(), flags | O_CLOEXEC | O_NOFOLLOW));
  if (opened.get() < 0) return Place::nothing;
  struct stat st {};
  if (::fstat(opened.get(), &st) != 0) return Place::nothing;
  const Place place = place_of(st);
  if (place == Place::regular_file) file = std::move(opened);
  return place;
}

}  // namespace

TreeRoot::TreeRoot(const std::filesystem::path& root)
    : root_(without_trailing_separator(root)), fd_(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

TreeRoot::~TreeRoot() {
  if (fd_ >= 0) ::close(fd_);
}

Place TreeRoot::place(const std::filesystem::path& path) const { return reach(path, O_PATH, nullptr); }

Place TreeRoot::place_nearby(std::string_view path) const {
  // Only a path below the root that holds no NUL byte is looked at from
  // its folder; UnlinkedReader refuses one with "." or ".." names.
  const std::string_view root = root_.native();
  const bool top = root == "/";
  const bool inside = fd_ >= 0 && path.starts_with(root) && path.size() > root.size() + (top ? 0 : 1) &&
                      (top || path[root.size()] == '/') && path.find('\0') == std::string_view::npos;
  if (inside) {
    if (!held_) held_ = std::make_unique<UnlinkedReader>();
    std::string_view rest;
    const int folder = held_->last_unlinked(path, rest);
    if (folder < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return Place::nothing;
      return place(fs::path(path));
    }
    const std::string names(rest);
    struct stat st {};
    if (names.find('/') == std::string::npos) {
      if (::fstatat(folder, names.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Place::nothing;
        return place(fs::path(path));
      }
      if (!S_ISLNK(st.st_mode)) return place_of(st);
    }
    // A link on the way or at the end is followed beneath the folder that
    // holds it, which lies inside the root with no link on its way: where
    // it stays below that folder, the answer is the one from the root.
    // A way that leaves the folder (a ".." a link holds) is taken again
    // from the folders above it, a few and never above the root, then
    // from the root.
    int from = folder;
    std::string below(names);
    for (int up = 0;; ++up) {
      const Descriptor opened(open_beneath(from, below.c_str(), O_PATH));
      if (opened.get() >= 0) return ::fstat(opened.get(), &st) == 0 ? place_of(st) : Place::nothing;
      switch (errno) {
        case EXDEV:
        case ENAMETOOLONG:
        case EAGAIN:
        case ENOSYS:
        case EPERM:
          break;
        default:
          return Place::nothing;
      }
      // The folder's path is the path's text before "/" and `rest`.
      const bool at_root = path.size() - rest.size() - 1 <= (top ? 0 : root.size());
      if (errno != EXDEV || up == kLevelsUp || at_root) break;
      from = held_->up_from_last(path, rest);
      if (from < 0) break;
      below.assign(rest);
    }
  }
  return place(fs::path(path));
}

Place TreeRoot::open(const std::filesystem::path& path, Descriptor& file) const {
  file = Descriptor(-1);
  // Looked at first without opening for reading (a device there is never
  // opened), then opened by the same way and judged again.
  if (const Place first = reach(path, O_PATH, nullptr); first != Place::regular_file) return first;
  return reach(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, &file);
}

TreeRead TreeRoot::read(const std::filesystem::path& path, std::size_t max_bytes) const {
  TreeRead read;
  read.place = open(path, read.file);
  switch (read.place) {
    case Place::nothing:
      break;
    case Place::outside:
      read.text = error::Error("it leads outside the analysed folder, which is not read");
      break;
    case Place::other:
      read.text = error::Error("it is no regular file");
      break;
    case Place::regular_file: {
      error::Result<std::string> text = read_opened(read.file.get(), max_bytes);
      if (text.ok()) {
        read.text = std::optional<std::string>(std::move(*text));
      } else {
        read.text = std::move(text).error();
      }
      break;
    }
  }
  return read;
}

Place TreeRoot::reach(const std::filesystem::path& path, int flags, Descriptor* file) const {
  if (path.native().find('\0') != std::string::npos) return Place::nothing;
  const fs::path relative = below(root_, path);
  if (relative.empty()) return Place::outside;
  if (fd_ < 0) return Place::nothing;
  if (relative == ".") return Place::other;

  // Where the kernel keeps giving up on a ".." of the way, the canonical
  // path answers.
  const int fd = open_beneath(fd_, relative.c_str(), flags);
  if (fd < 0) {
    switch (errno) {
      case EXDEV:
        return Place::outside;
      case ENAMETOOLONG:
        return reach_long(relative, flags, file);
      case EAGAIN:
      case ENOSYS:
      case EPERM:  // a filter that forbids the call
        if (file == nullptr) return detail::place_by_canonical_path(root_, relative);
        return open_by_canonical_path(root_, relative, flags, *file);
      default:
        return Place::nothing;
    }
  }
  Descriptor opened(fd);
  struct stat st {};
  if (::fstat(opened.get(), &st) != 0) return Place::nothing;
  const Place place = place_of(st);
  if (file != nullptr && place == Place::regular_file) *file = std::move(opened);
  return place;
}

Place TreeRoot::reach_long(const std::filesystem::path& relative, int flags, Descriptor* file) const {
  std::string path = root_.native();
  if (!path.ends_with('/')) path += '/';
  path += relative.native();
  const std::size_t slash = path.rfind('/');
  if (!held_) held_ = std::make_unique<UnlinkedReader>();
  const int folder = held_->folder(std::string_view(path).substr(0, slash));
  if (folder < 0) return Place::nothing;
  const std::string name = path.substr(slash + 1);
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) return Place::nothing;
  if (file == nullptr || !S_ISREG(st.st_mode)) return place_of(st);
  Descriptor opened(::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW));
  if (opened.get() < 0 || ::fstat(opened.get(), &st) != 0) return Place::nothing;
  const Place place = place_of(st);
  if (place == Place::regular_file) *file = std::move(opened);
  return place;
}

}  // namespace fileio
