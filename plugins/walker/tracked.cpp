/*
 * Decides whether git tracks a walked path: the tracked files' folder is cut off the path, then
 * the sorted list is binary-searched for the rest itself or, for a folder, for the first listed
 * path below it.
 */
#include "plugins/walker/tracked.hpp"

#include <algorithm>

namespace plugins::walker {

bool tracked(const api::TrackedFiles& files, std::string_view path, bool is_dir) {
  // Trailing slashes go, but a lone "/" stays, so for the root the rest keeps no leading slash:
  // "/r/" with "/r/a.py" gives "a.py".
  std::string_view folder = files.folder;
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  if (!path.starts_with(folder)) return false;
  path.remove_prefix(folder.size());
  if (!folder.ends_with('/')) {
    if (!path.starts_with('/')) return false;
    path.remove_prefix(1);
  }
  // The folder itself is never tracked.
  if (path.empty()) return false;
  const auto& paths = files.paths;
  // Relies on `paths` being sorted in byte order.
  const auto at = std::lower_bound(paths.begin(), paths.end(), path,
                                   [](const std::string& listed, std::string_view sought) { return listed < sought; });
  if (at == paths.end()) return false;
  if (*at == path) return true;
  if (!is_dir) return false;
  // The paths below the folder "a" are those from "a/" on that start so
  // ("a!" and "a.py" come between "a" and "a/" in byte order).
  const auto before_folder = [](const std::string& listed, std::string_view folder_name) {
    const std::string_view head = std::string_view(listed).substr(0, folder_name.size());
    if (head != folder_name) return head < folder_name;
    // Unsigned, so high bytes such as 0xff sort after '/'.
    return listed.size() == folder_name.size() || static_cast<unsigned char>(listed[folder_name.size()]) < '/';
  };
  // Entries below `path` sort after it, so the search starts at `at`.
  const auto below = std::lower_bound(at, paths.end(), path, before_folder);
  return below != paths.end() && below->size() > path.size() && below->starts_with(path) &&
         (*below)[path.size()] == '/';
}

}  // namespace plugins::walker
