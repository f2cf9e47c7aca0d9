#include "plugins/languages/rust/cargo/member_paths.hpp"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <memory>

namespace plugins::rust::cargo {
namespace {

bool has_wildcard(std::string_view part) { return part.find_first_of("*?[") != std::string_view::npos; }

void append_name(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

struct FolderCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool MemberPaths::count() {
  if (left_ == 0) return false;
  --left_;
  return true;
}

bool MemberPaths::expand(const std::filesystem::path& folder, std::string_view pattern) {
  parts_.clear();
  for (std::size_t at = 0; at <= pattern.size();) {
    const std::size_t end = std::min(pattern.find('/', at), pattern.size());
    if (end > at) parts_.emplace_back(pattern.substr(at, end - at));
    at = end + 1;
  }
  std::string path = pattern.starts_with('/') ? std::string("/") : folder.native();
  // The part before the first wildcard is one path, as cargo takes it.
  std::size_t first = 0;
  for (; first < parts_.size() && !has_wildcard(parts_[first]); ++first) append_name(path, parts_[first]);
  return first == parts_.size() || visit(path, first);
}

// The paths part `part` of the pattern and those after it reach from
// `path` (restored on return).
bool MemberPaths::visit(std::string& path, std::size_t part) {
  if (part == parts_.size()) return true;
  const std::string& pattern = parts_[part];
  const std::size_t base = path.size();
  if (!has_wildcard(pattern)) {
    if (!count()) return false;
    append_name(path, pattern);
    const bool within = visit(path, part + 1);
    path.resize(base);
    return within;
  }
  const bool any_depth = pattern == "**";
  // `**` spans no folder too.
  if (any_depth && !visit(path, part + 1)) return false;
  // The folder's matching names, to go on from (none past the last part:
  // the matches are the members).
  const bool deeper = any_depth || part + 1 < parts_.size();
  std::vector<std::string> names;
  {
    const std::unique_ptr<DIR, FolderCloser> dir(::opendir(path.c_str()));
    if (!dir) return true;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!count()) return false;
      if (deeper && (any_depth || ::fnmatch(pattern.c_str(), entry->d_name, 0) == 0)) names.emplace_back(name);
    }
  }
  for (const std::string& name : names) {
    append_name(path, name);
    const bool within = visit(path, any_depth ? part : part + 1);
    path.resize(base);
    if (!within) return false;
  }
  return true;
}

}  // namespace plugins::rust::cargo
