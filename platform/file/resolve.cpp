#include "platform/file/resolve.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>

namespace fileio {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows on one path before ELOOP.
constexpr int kMaxLinks = 40;

// The text of the link at `link`; none when it cannot be read.
std::optional<std::string> link_text(const fs::path& link) {
  std::string text(PATH_MAX, '\0');
  while (true) {
    const ssize_t got = ::readlink(link.c_str(), text.data(), text.size());
    if (got < 0) return std::nullopt;
    if (static_cast<std::size_t>(got) < text.size()) {
      text.resize(static_cast<std::size_t>(got));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// Puts the components of `path` at the front of `pending`, in order.
void push_front_components(std::deque<std::string>& pending, const fs::path& path) {
  std::deque<std::string> parts;
  for (const fs::path& part : path.relative_path()) parts.push_back(part.string());
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

}  // namespace

std::optional<fs::path> resolve_links(const fs::path& path, const fs::path& base) {
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  std::deque<std::string> pending;
  push_front_components(pending, path);
  // The path so far, grown and cut in place, so that a long path costs time
  // in proportion to its length.
  std::string at = "/";
  if (!path.is_absolute()) {
    push_front_components(pending, base);
  }
  int links = 0;
  // Once a name is missing, nothing below it exists: the rest is lexical.
  bool exists = true;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // `at` holds no link and no "..", so its parent is lexical.
      const std::size_t slash = at.rfind('/');
      at.resize(slash == 0 ? 1 : slash);
      exists = true;
      continue;
    }
    const std::size_t before = at.size();
    if (at.back() != '/') at += '/';
    at += name;
    struct stat st {};
    if (!exists || ::lstat(at.c_str(), &st) != 0) {
      exists = false;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    if (++links > kMaxLinks) return std::nullopt;
    const std::optional<std::string> target = link_text(at);
    if (!target || target->empty()) return std::nullopt;
    const fs::path followed(*target);
    push_front_components(pending, followed);
    if (followed.is_absolute()) {
      at = "/";
    } else {
      at.resize(before);
    }
  }
  return fs::path(at);
}

bool is_within(const fs::path& path, const fs::path& root) {
  if (root.empty()) return false;
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator of the root is an empty last component.
    if (r->empty() && std::next(r) == root.end()) return true;
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace fileio
