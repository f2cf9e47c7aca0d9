#include "plugins/languages/shared/source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/utf8.hpp"

namespace plugins::shared {
namespace {

error::Error failure(const std::filesystem::path& file, int err) {
  return error::Error("cannot read '" + text::display_path(file) + "': " + std::strerror(err));
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

error::Result<std::string> read_source(const std::filesystem::path& file) {
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return failure(file, errno);
  // Read straight into the string: its size is the file's, grown when the
  // file turns out longer (or has no size, like a pipe).
  struct stat st {};
  size_t capacity = 65536;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) capacity = static_cast<size_t>(st.st_size) + 1;
  std::string bytes(capacity, '\0');
  size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return failure(file, errno);
    }
    used += static_cast<size_t>(got);
  }
  bytes.resize(used);
  return bytes;
}

std::int64_t line_count(std::string_view bytes) {
  return static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
}

}  // namespace plugins::shared
