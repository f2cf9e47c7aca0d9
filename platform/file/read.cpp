#include "platform/file/read.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/descriptor.hpp"

namespace fileio {
namespace {

error::Error system_error(int err) { return error::Error(std::strerror(err)); }

error::Error too_large(std::size_t max_bytes) {
  return error::Error("larger than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

error::Error refusal_of_kind(mode_t mode) {
  // A directory keeps the system's own text.
  if (S_ISDIR(mode)) return system_error(EISDIR);
  const char* kind = S_ISFIFO(mode)   ? "a named pipe"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : nullptr;
  return error::Error(kind ? std::string(kind) + ", not a regular file" : std::string("not a regular file"));
}

std::optional<error::Error> kind_refusal(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  return refusal_of_kind(st.st_mode);
}

error::Result<std::optional<Descriptor>> open_regular_file(const std::filesystem::path& path,
                                                           std::size_t max_bytes) {
  // The type is checked before opening, since opening a device can have
  // effects of its own and a socket cannot be opened at all (so the path is
  // the only place to tell one). What is read is decided on the opened
  // descriptor alone: the entry may have been replaced in between, and the
  // open never blocks (O_NONBLOCK), whatever it found.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<Descriptor>();
    return system_error(errno);
  }
  if (!S_ISREG(st.st_mode)) return refusal_of_kind(st.st_mode);
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<Descriptor>();
    return system_error(errno);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return system_error(errno);
  if (!S_ISREG(opened.st_mode)) return refusal_of_kind(opened.st_mode);
  if (static_cast<std::size_t>(opened.st_size) > max_bytes) return too_large(max_bytes);
  return std::optional<Descriptor>(std::move(fd));
}

error::Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& path,
                                                            std::size_t max_bytes) {
  auto opened = open_regular_file(path, max_bytes);
  if (!opened.ok()) return std::move(opened).error();
  if (!*opened) return std::optional<std::string>();
  auto text = read_opened((*opened)->get(), max_bytes);
  if (!text.ok()) return std::move(text).error();
  return std::optional<std::string>(std::move(*text));
}

error::Result<std::string> read_head(int fd, std::size_t count) {
  std::string head(count, '\0');
  std::size_t used = 0;
  while (used < head.size()) {
    const ssize_t got = ::pread(fd, head.data() + used, head.size() - used, static_cast<off_t>(used));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    used += static_cast<std::size_t>(got);
  }
  head.resize(used);
  return head;
}

error::Result<std::string> read_opened(int fd, std::size_t max_bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return system_error(errno);
  if (!S_ISREG(st.st_mode)) return refusal_of_kind(st.st_mode);
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > max_bytes) return too_large(max_bytes);

  // Read straight into the string: its size is the file's, grown when the
  // file turns out longer, never past one byte over the limit (which tells
  // that the limit is passed).
  const std::size_t cap = max_bytes == kNoLimit ? kNoLimit : max_bytes + 1;
  std::string text(size + 1, '\0');
  std::size_t used = 0;
  while (true) {
    if (used == text.size()) text.resize(used > cap / 2 ? cap : std::max<std::size_t>(2 * used, 4096));
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    used += static_cast<std::size_t>(got);
    if (used > max_bytes) return too_large(max_bytes);
  }
  text.resize(used);
  return text;
}

}  // namespace fileio
