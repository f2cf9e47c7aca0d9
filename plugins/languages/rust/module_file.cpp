#include "plugins/languages/rust/module_file.hpp"

#include <system_error>

namespace plugins::rust {

TreeBoundary::TreeBoundary(const std::filesystem::path& root) {
  std::error_code ec;
  root_ = std::filesystem::canonical(root, ec);
  if (ec) root_ = std::filesystem::absolute(root, ec).lexically_normal();
}

bool TreeBoundary::contains(const std::filesystem::path& canonical) const {
  auto at = canonical.begin();
  for (const std::filesystem::path& part : root_) {
    // A trailing separator gives an empty last element.
    if (part.empty()) break;
    if (at == canonical.end() || *at != part) return false;
    ++at;
  }
  return true;
}

ModuleFile TreeBoundary::locate(const std::filesystem::path& path) const {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) {
    std::filesystem::path normal = std::filesystem::absolute(path, ec).lexically_normal();
    return ModuleFile{ModuleFile::Where::Unknown, path, ec ? path.string() : normal.string()};
  }
  if (!contains(canonical)) return ModuleFile{ModuleFile::Where::Outside, {}, canonical.string()};
  std::string identity = canonical.string();
  return ModuleFile{ModuleFile::Where::Inside, std::move(canonical), std::move(identity)};
}

}  // namespace plugins::rust
