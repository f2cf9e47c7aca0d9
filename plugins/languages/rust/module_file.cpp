#include "plugins/languages/rust/module_file.hpp"

#include <optional>
#include <system_error>

#include "platform/file/resolve.hpp"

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

namespace {

// Where `path` leads with its links followed (also to nothing), or nothing
// when its links loop.
std::optional<std::filesystem::path> where_it_leads(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::current_path(ec);
  if (ec) base = "/";
  return fileio::resolve_links(path, base);
}

}  // namespace

ModuleFile TreeBoundary::locate(const std::filesystem::path& path) const {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) {
    // What is missing outside the tree is outside all the same, so that
    // nothing tells whether it exists.
    if (std::optional<std::filesystem::path> leads = where_it_leads(path); leads && !contains(*leads)) {
      return ModuleFile{ModuleFile::Where::Outside, {}, leads->string()};
    }
    std::filesystem::path normal = std::filesystem::absolute(path, ec).lexically_normal();
    return ModuleFile{ModuleFile::Where::Unknown, path, ec ? path.string() : normal.string()};
  }
  if (!contains(canonical)) return ModuleFile{ModuleFile::Where::Outside, {}, canonical.string()};
  std::string identity = canonical.string();
  return ModuleFile{ModuleFile::Where::Inside, std::move(canonical), std::move(identity)};
}

bool TreeBoundary::leads_outside(const std::filesystem::path& path) const {
  const std::optional<std::filesystem::path> leads = where_it_leads(path);
  return leads && !contains(*leads);
}

}  // namespace plugins::rust
