#include "plugins/walker/files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plugins::walker {

error::Result<std::optional<std::string>> read_file(const std::filesystem::path& file) {
  auto failure = [&](int err) {
    return error::Error("cannot read '" + file.string() + "': " + std::strerror(err));
  };
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return failure(errno);
  }
  std::string text;
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return failure(err);
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace plugins::walker
