#include "plugins/languages/python/held_packages.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/text/folder.hpp"

namespace plugins::python::structure {
namespace {

// The package below the first src folder on the way to `file`, not the
// root's own: "core/src/acme/x.py" gives ("core/src", "acme").
void add_below_src(std::string_view file, HeldPackages& held) {
  size_t start = file.find('/');
  while (start != std::string_view::npos) {
    const size_t end = file.find('/', start + 1);
    if (end == std::string_view::npos) return;
    if (file.substr(start + 1, end - start - 1) == "src") {
      const size_t name_end = file.find('/', end + 1);
      if (name_end == std::string_view::npos) return;  // a module, no package
      held[std::string(file.substr(end + 1, name_end - end - 1))].emplace_back(file.substr(0, end));
      return;
    }
    start = end;
  }
}

}  // namespace

HeldPackages held_packages(std::span<const std::string> files, std::string_view init_file) {
  std::set<std::string_view> packages;  // the folders that hold an init file
  for (const std::string& file : files) {
    const std::string_view folder = text::folder_of(file);
    if (!folder.empty() && std::string_view(file).substr(folder.size() + 1) == init_file) packages.insert(folder);
  }
  HeldPackages held;
  for (const std::string& file : files) add_below_src(file, held);
  for (const std::string_view package : packages) {
    const std::string_view outer = text::folder_of(package);
    if (outer.empty() || packages.contains(outer)) continue;
    held[std::string(package.substr(outer.size() + 1))].emplace_back(outer);
  }
  for (auto& [name, folders] : held) {
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  }
  return held;
}

}  // namespace plugins::python::structure
