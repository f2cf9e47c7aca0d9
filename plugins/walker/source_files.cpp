#include "plugins/walker/source_files.hpp"

#include <algorithm>

namespace plugins::walker {

std::vector<std::string> source_files(const std::filesystem::path& root,
                                     std::span<const std::string> skip_dirs, const Switches& switches,
                                     std::span<const std::string> extensions, const UserDirs& dirs) {
  const std::vector<std::string> skip(skip_dirs.begin(), skip_dirs.end());
  auto listed = [](std::span<const std::string> list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
  };
  std::vector<std::string> found;
  walk(root, switches, dirs, [&](const Entry& entry) {
    if (entry.type == EntryType::directory) return listed(skip, entry.name) ? Visit::prune : Visit::enter;
    if (entry.type == EntryType::file) {
      const size_t dot = entry.name.rfind('.');
      if (dot != std::string_view::npos && dot != 0 && listed(extensions, entry.name.substr(dot + 1)))
        found.emplace_back(entry.path);
    }
    return Visit::enter;
  });
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> source_files(const std::filesystem::path& root,
                                     std::span<const std::string> skip_dirs, const Switches& switches,
                                     std::span<const std::string> extensions) {
  return source_files(root, skip_dirs, switches, extensions, user_dirs_from_environment());
}

}  // namespace plugins::walker
