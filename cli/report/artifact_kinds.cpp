#include "cli/report/artifact_kinds.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/check/links.hpp"
#include "platform/file/descriptor.hpp"

namespace cli::report {

namespace {

// The most read from each end of the file to tell its kind.
constexpr std::size_t kEndBytes = 4096;
// The piece read at a time when the whole file is looked through.
constexpr std::size_t kChunkBytes = 1 << 16;

// `size` bytes (fewer at the end of the file) from `offset`; empty on a
// failure.
std::string read_at(int fd, off_t offset, std::size_t size) {
  std::string out(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, out.data() + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return out;
}

// Whether the file holds `mark` anywhere, read a piece at a time.
bool holds_text(int fd, off_t size, std::string_view mark) {
  std::string carried;
  for (off_t at = 0; at < size; at += static_cast<off_t>(kChunkBytes)) {
    std::string piece = read_at(fd, at, kChunkBytes);
    if (piece.empty()) return false;
    carried += piece;
    if (carried.find(mark) != std::string::npos) return true;
    carried.erase(0, carried.size() > mark.size() ? carried.size() - mark.size() : 0);
  }
  return false;
}

std::string information_mark() { return "\"informationUri\": \"" + check::information_uri() + "\""; }

}  // namespace

bool holds_artifact(const std::filesystem::path& file, std::string_view kind) {
  const fileio::Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string head = read_at(fd.get(), 0, kEndBytes);
  const off_t tail_at = st.st_size > static_cast<off_t>(kEndBytes) ? st.st_size - static_cast<off_t>(kEndBytes) : 0;
  const std::string tail = read_at(fd.get(), tail_at, kEndBytes);
  const std::string_view h = head;
  const std::string_view t = tail;
  if (kind == "json") {
    return h.starts_with("{\n  \"command\": \"") && t.ends_with("\"\n}\n") && t.find("\n  \"workspace\": \"") != t.npos;
  }
  if (kind == "html") {
    return h.starts_with("<!DOCTYPE html>\n") && h.find("<title>vorlix report</title>") != h.npos &&
           t.ends_with("</html>\n");
  }
  if (kind == "sarif") {
    return h.starts_with("{\n  \"$schema\": \"https://docs.oasis-open.org/sarif/") &&
           t.ends_with("\n  \"version\": \"2.1.0\"\n}\n") && holds_text(fd.get(), st.st_size, information_mark());
  }
  if (kind == "codequality") {
    return h == "[]\n" || (h.starts_with("[\n  {\n    \"check_name\": \"") && t.ends_with("\n  }\n]\n"));
  }
  if (kind == "scorecard") return h.starts_with("scorecard  (");
  return false;
}

}  // namespace cli::report
