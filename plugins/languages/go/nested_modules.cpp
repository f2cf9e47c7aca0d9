#include "plugins/languages/go/nested_modules.hpp"

#include <algorithm>
#include <optional>

#include "platform/text/utf8.hpp"
#include "plugins/languages/go/module_path.hpp"

namespace plugins::go::structure {
namespace {

// The folder of a relative path ("" at the root).
std::string_view folder_part(std::string_view relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

}  // namespace

NestedModules::NestedModules(std::span<const std::string> files, const std::filesystem::path& root,
                             std::string_view manifest, std::string_view directive) {
  std::string prefix = root.native();
  if (!prefix.ends_with('/')) prefix += '/';
  // Folder below the root (as listed) -> the module that holds it, if any.
  std::unordered_map<std::string, std::optional<std::uint32_t>, TextHash, std::equal_to<>> owners;
  std::vector<std::string_view> way;
  for (const std::string& file : files) {
    if (!file.starts_with(prefix)) continue;
    const std::string_view folder = folder_part(std::string_view(file).substr(prefix.size()));
    if (folder.empty()) continue;
    // The folders from this one up to the first one already known, then
    // each of them given the module found.
    std::optional<std::uint32_t> owner;
    way.clear();
    for (std::string_view at = folder; !at.empty(); at = folder_part(at)) {
      if (const auto known = owners.find(at); known != owners.end()) {
        owner = known->second;
        break;
      }
      way.push_back(at);
      std::string manifest_path(at);
      manifest_path.append("/").append(manifest);
      if (std::optional<std::string> path = read_module_path(root, manifest_path, directive)) {
        owner = static_cast<std::uint32_t>(modules_.size());
        modules_.push_back(Module{text::repair_utf8(at), std::move(*path)});
        break;
      }
    }
    for (const std::string_view at : way) owners.emplace(at, owner);
    if (!owner) continue;
    const Module& module = modules_[*owner];
    std::string package = module.path;
    const std::string shown = text::repair_utf8(folder);
    if (shown.size() > module.folder.size()) package.append(shown, module.folder.size());
    packages_.emplace(std::move(package), *owner);
  }
}

const std::string* NestedModules::module_of(std::string_view import_path) const {
  const auto found = packages_.find(import_path);
  return found == packages_.end() ? nullptr : &modules_[found->second].path;
}

std::vector<std::string> NestedModules::folders(std::string_view module) const {
  std::vector<std::string> out;
  for (const Module& one : modules_) {
    if (one.path == module) out.push_back(one.folder);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace plugins::go::structure
