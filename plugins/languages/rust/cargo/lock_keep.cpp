#include "plugins/languages/rust/cargo/lock_keep.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"
#include "plugins/languages/rust/cargo/lock_file.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

std::string not_put_back(const fs::path& lock, std::string_view why) {
  return "⚠ rust: the lock file " + text::shown_path(lock) + " could not be put back as it was before cargo ran (" +
         std::string(why) + ")";
}

// Writes `bytes` over the regular file at `path` (no link followed), with
// the mode and the times of `st`.
std::optional<std::string> write_back(const fs::path& path, const std::string& bytes, const struct stat& st) {
  int opened = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0 && errno == ENOENT) {
    opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777);
  }
  const fileio::Descriptor fd(opened);
  if (fd.get() < 0) return std::string(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string(std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd.get(), st.st_mode & 07777);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(fd.get(), times);
  return std::nullopt;
}

}  // namespace

KeptLocks::KeptLocks(const fs::path& manifest) {
  for (const fs::path& place : lock_file_places(manifest)) {
    struct stat st {};
    if (::lstat(place.c_str(), &st) != 0) {
      absent_.push_back(place);
      continue;
    }
    // Anything but a regular file stops the run before cargo starts
    // (lock_file.hpp).
    if (!S_ISREG(st.st_mode)) continue;
    auto bytes = fileio::read_regular_file(place, kMaxKeptLockBytes);
    if (!bytes.ok() || !*bytes) {
      all_held_ = false;
      kept_.push_back(Kept{place, {}, st});
      continue;
    }
    kept_.push_back(Kept{place, std::move(**bytes), st});
  }
}

std::vector<std::string> KeptLocks::put_back() const {
  std::vector<std::string> warnings;
  for (const fs::path& place : absent_) {
    struct stat st {};
    if (::lstat(place.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(place.c_str()) != 0 && errno != ENOENT) warnings.push_back(not_put_back(place, std::strerror(errno)));
  }
  if (!all_held_) return warnings;
  for (const Kept& kept : kept_) {
    const auto now = fileio::read_regular_file(kept.path, kMaxKeptLockBytes);
    if (now.ok() && *now && **now == kept.bytes) continue;
    if (const auto failed = write_back(kept.path, kept.bytes, kept.st)) warnings.push_back(not_put_back(kept.path, *failed));
  }
  return warnings;
}

bool refused_under_locked(std::string_view err) {
  return err.find("--locked was passed to prevent this") != std::string_view::npos;
}

}  // namespace plugins::rust::cargo
