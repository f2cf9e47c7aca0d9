#include "platform/git/layout.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file/descriptor.hpp"
#include "platform/file/read.hpp"
#include "platform/git/dot_git.hpp"

namespace gitio {

namespace {

// The most of HEAD git reads when it judges it.
constexpr std::size_t kHeadBytes = 255;
// Hexadecimal digits of an object name HEAD may hold (a SHA-1's; a
// SHA-256's begins with as many).
constexpr std::size_t kHexDigits = 40;

bool git_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether the text of a regular HEAD is one git accepts.
bool accepted_head_text(std::string_view text) {
  if (text.starts_with("ref:")) {
    text.remove_prefix(4);
    while (!text.empty() && git_blank(text.front())) text.remove_prefix(1);
    return text.starts_with("refs/");
  }
  if (text.size() < kHexDigits) return false;
  for (std::size_t i = 0; i < kHexDigits; ++i) {
    if (!hex_digit(text[i])) return false;
  }
  return true;
}

// At most `most` bytes of the regular file `name` of `folder`, links
// followed, never blocking; none where it is no regular file or cannot be
// read, with the errno in `failure`.
std::optional<std::string> read_head_of(int folder, const char* name, std::size_t most, int& failure) {
  const fileio::Descriptor fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    failure = errno;
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    failure = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  std::string text(most, '\0');
  std::size_t done = 0;
  while (done < most) {
    const ssize_t got = ::read(fd.get(), text.data() + done, most - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = errno;
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

bool accepted_head(int folder) {
  char link[8];
  const ssize_t length = ::readlinkat(folder, "HEAD", link, sizeof link);
  if (length >= 0) return std::string_view(link, static_cast<std::size_t>(length)).starts_with("refs/");
  int failure = 0;
  const std::optional<std::string> text = read_head_of(folder, "HEAD", kHeadBytes, failure);
  return text && accepted_head_text(*text);
}

bool searchable(int folder, const std::string& path) { return ::faccessat(folder, path.c_str(), X_OK, 0) == 0; }

}  // namespace

error::Result<bool> is_git_folder(int folder) {
  if (!accepted_head(folder)) return false;
  // The common folder: this one, or the one its `commondir` names, taken
  // from here.
  std::string common;
  struct stat st {};
  if (::fstatat(folder, "commondir", &st, 0) == 0 || errno != ENOENT) {
    int failure = 0;
    const std::optional<std::string> text = read_head_of(folder, "commondir", kMaxCommonDirBytes + 1, failure);
    if (!text) return error::Error("its commondir cannot be read: " + std::string(std::strerror(failure)));
    if (text->size() > kMaxCommonDirBytes) return error::Error("its commondir is larger than git writes one");
    const std::string_view named = commondir_text(*text);
    if (named.empty()) return error::Error("its commondir names no folder");
    common.assign(named);
    common += '/';
  }
  return searchable(folder, common + "objects") && searchable(folder, common + "refs");
}

}  // namespace gitio
