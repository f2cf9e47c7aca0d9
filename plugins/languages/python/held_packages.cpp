#include "plugins/languages/python/held_packages.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "plugins/languages/python/settings.hpp"

#include "platform/text/folder.hpp"

namespace plugins::python::structure {
namespace {

// Each folder on the way to `file`, outermost first, but the root.
template <class Visit>
void each_folder(std::string_view file, Visit visit) {
  for (size_t slash = file.find('/'); slash != std::string_view::npos; slash = file.find('/', slash + 1)) {
    visit(file.substr(0, slash));
  }
}

// The import roots of the files: src folders that are no packages, the
// folders of a marker and those build settings name, neither the analysed
// folder, nor its own src, nor one it resolves from.
std::vector<std::string> import_roots(std::span<const std::string> files, std::span<const std::string> markers,
                                      std::span<const std::string> named, std::span<const std::string> resolved) {
  const std::string& init_file = imports::config().package_init_file;
  std::set<std::string_view> packages;  // the folders that hold an init file
  for (const std::string& file : files) {
    const std::string_view folder = text::folder_of(file);
    if (!folder.empty() && std::string_view(file).substr(folder.size() + 1) == init_file) packages.insert(folder);
  }
  std::set<std::string, std::less<>> roots(markers.begin(), markers.end());
  roots.insert(named.begin(), named.end());
  for (const std::string& file : files) {
    each_folder(file, [&](std::string_view folder) {
      const size_t slash = folder.rfind('/');
      if (slash != std::string_view::npos && folder.substr(slash + 1) == "src" && !packages.contains(folder)) {
        roots.emplace(folder);
      }
    });
  }
  roots.erase("");
  roots.erase("src");
  for (const std::string& folder : resolved) roots.erase(folder);
  return {roots.begin(), roots.end()};
}

}  // namespace

HeldModules::HeldModules(std::span<const std::string> files, std::span<const std::string> marker_folders,
                         std::span<const std::string> named_folders, std::span<const std::string> resolved)
    : roots_(import_roots(files, marker_folders, named_folders, resolved)) {
  if (roots_.empty()) return;
  // A folder can be a root only where its length is one's: the others are
  // passed without comparing their text, so that a file deep below costs
  // the length of its path, not that length for each folder on its way.
  std::vector<size_t> lengths;
  for (const std::string& root : roots_) lengths.push_back(root.size());
  std::sort(lengths.begin(), lengths.end());
  for (const std::string& file : files) {
    each_folder(file, [&](std::string_view folder) {
      if (!std::binary_search(lengths.begin(), lengths.end(), folder.size())) return;
      const auto root = std::lower_bound(roots_.begin(), roots_.end(), folder);
      if (root == roots_.end() || *root != folder) return;
      std::optional<std::string> module = dotted_name(file.substr(folder.size() + 1));
      if (!module) return;
      std::vector<std::uint32_t>& holders = modules_[std::move(*module)];
      const auto at = static_cast<std::uint32_t>(root - roots_.begin());
      if (holders.empty() || holders.back() != at) holders.push_back(at);
    });
  }
}

std::vector<std::string> HeldModules::folders(std::string_view module) const {
  std::vector<std::string> out;
  if (const auto found = modules_.find(module); found != modules_.end()) {
    for (const std::uint32_t at : found->second) out.push_back(roots_[at]);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace plugins::python::structure
