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

TreeRoot::TreeRoot(const std::filesystem::path& root)
    : root_(without_trailing_separator(root)), fd_(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

TreeRoot::~TreeRoot() {
  if (fd_ >= 0) ::close(fd_);
}

Place TreeRoot::place(const std::filesystem::path& path) const {
  if (path.native().find('\0') != std::string::npos) return Place::nothing;
  const fs::path relative = below(root_, path);
  if (relative.empty()) return Place::outside;
  if (fd_ < 0) return Place::nothing;
  if (relative == ".") return Place::other;

  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // A rename or a mount anywhere on the system while a ".." of the way is
  // taken makes the kernel give up (EAGAIN) rather than risk a way out: the
  // call is made again, and where the kernel keeps giving up, the canonical
  // path answers.
  long fd = -1;
  for (int tries = 0; tries < kBeneathTries; ++tries) {
    fd = ::syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) break;
  }
  if (fd < 0) {
    switch (errno) {
      case EXDEV:
        return Place::outside;
      case EAGAIN:
      case ENOSYS:
      case EPERM:  // a filter that forbids the call
        return detail::place_by_canonical_path(root_, relative);
      default:
        return Place::nothing;
    }
  }
  struct stat st {};
  const bool known = ::fstat(static_cast<int>(fd), &st) == 0;
  ::close(static_cast<int>(fd));
  return known ? place_of(st) : Place::nothing;
}

}  // namespace fileio
