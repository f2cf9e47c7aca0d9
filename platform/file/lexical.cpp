#include "platform/file/lexical.hpp"

#include <string>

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

}  // namespace fileio
