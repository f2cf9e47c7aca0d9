#include "platform/file/lexical.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file/resolve.hpp"

namespace fileio {
namespace {

namespace fs = std::filesystem;

}  // namespace

fs::path lexically_absolute(const fs::path& path, const fs::path& base) {
  std::string normal = (path.is_absolute() || base.empty() ? path : base / path).lexically_normal().native();
  // "a/b/" keeps an empty last name; "/" alone is the root.
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  if (normal.empty() && !path.empty()) normal = ".";
  return fs::path(std::move(normal));
}

std::optional<fs::path> relative_within(const fs::path& path, const fs::path& root) {
  if (!is_within(path, root)) return std::nullopt;
  fs::path rest = path.lexically_relative(root);
  if (rest == ".") rest.clear();
  return rest;
}

std::string lexically_joined(std::string_view base, std::string_view path) {
  // `base / path`: `path` itself where it is absolute, else after `base`
  // and a separator where `base` ends with a name.
  std::string joined;
  if (path.starts_with('/') || base.empty()) {
    joined = path;
  } else {
    joined.reserve(base.size() + 1 + path.size());
    joined.append(base);
    if (!base.ends_with('/')) joined += '/';
    joined.append(path);
  }
  // Separators alone stay as they are, as std::filesystem leaves them.
  if (joined.find_first_not_of('/') == std::string::npos) return joined;
  // Its names, each a view of it: "." is dropped, ".." takes off the name
  // before it (at the root, itself).
  const std::string_view text(joined);
  const bool root = text.front() == '/';
  std::vector<std::string_view> names;
  bool trailing = false;  // a separator follows the last name kept
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '/') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find('/', at), text.size());
    const std::string_view name = text.substr(at, end - at);
    const bool last = text.find_first_not_of('/', end) == std::string_view::npos;
    at = end;
    const bool up = name == ".." && ((!names.empty() && names.back() != "..") || (root && names.empty()));
    if (name == "." || up) {
      if (up && !names.empty()) names.pop_back();
      // The separator before the name taken off ends the path.
      if (last) trailing = true;
      continue;
    }
    names.push_back(name);
    trailing = end < text.size();
  }
  if (names.empty()) return root ? "/" : ".";
  if (names.back() == "..") trailing = false;
  std::string out;
  out.reserve(text.size());
  if (root) out += '/';
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += '/';
    out.append(names[i]);
  }
  if (trailing) out += '/';
  return out;
}

}  // namespace fileio
