#include "plugins/languages/go/nested_modules.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "platform/file/unlinked.hpp"
#include "platform/file/way_down.hpp"
#include "platform/text/folder.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/languages/go/module_path.hpp"

namespace plugins::go::structure {
namespace {

// The module path the manifest at `path` (below `root`) declares, found in
// the open `folder` as `st` tells: a regular file is read from that folder,
// a link judged from the root as read_module_path judges it.
std::optional<std::string> module_path_at(int folder, const struct stat& st, const std::filesystem::path& root,
                                          std::string_view path, std::string_view directive) {
  if (S_ISLNK(st.st_mode)) return read_module_path(root, path, directive);
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const error::Result<std::optional<std::string>> text = fileio::read_file_at(folder, name, fileio::kMaxSourceBytes);
  if (!text.ok()) {
    shared::warn_if_over_limit(root / path, root, "go");
    return std::nullopt;
  }
  if (!*text) return std::nullopt;
  return declared_module(**text, directive).path;
}

}  // namespace

NestedModules::NestedModules(std::span<const std::string> files, const std::filesystem::path& root,
                             std::string_view manifest, std::string_view directive) {
  std::string prefix = root.native();
  if (!prefix.ends_with('/')) prefix += '/';
  // The folders on the way to each file are reached from the root down, each
  // from the one above it: the files of one folder come together (they are
  // sorted), so each folder is reached and its go.mod looked for once, and a
  // file deep below costs the length of its path, not that length for each
  // folder on its way.
  fileio::WayDown way(fileio::Descriptor(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
  if (way.folder() < 0) return;
  const std::string manifest_name(manifest);
  // By level of the way (the root's first child at 0): the module that holds
  // the folder there, the nearest on its way that declares one.
  std::vector<std::optional<std::uint32_t>> owners;
  std::string manifest_path;
  for (const std::string& file : files) {
    if (!file.starts_with(prefix)) continue;
    const std::string_view folder = text::folder_of(std::string_view(file).substr(prefix.size()));
    if (folder.empty()) continue;
    owners.resize(way.common_levels(folder));
    way.follow(folder, O_PATH, [&](size_t end) {
      std::optional<std::uint32_t> owner = owners.empty() ? std::nullopt : owners.back();
      struct stat st {};
      if (::fstatat(way.folder(), manifest_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const std::string_view here = folder.substr(0, end);
        manifest_path.assign(here).append("/").append(manifest);
        if (std::optional<std::string> path = module_path_at(way.folder(), st, root, manifest_path, directive)) {
          owner = static_cast<std::uint32_t>(modules_.size());
          modules_.push_back(Module{text::repair_utf8(here), std::move(*path)});
        }
      }
      owners.push_back(owner);
    });
    // Past a folder the way cannot reach (gone, or a link since the walk),
    // no go.mod is read: the nearest above it declares the module.
    const std::optional<std::uint32_t> owner = owners.empty() ? std::nullopt : owners.back();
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
