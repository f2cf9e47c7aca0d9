#include "plugins/languages/rust/module_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "platform/file/resolve.hpp"

namespace plugins::rust {

TreeBoundary::TreeBoundary(const std::filesystem::path& root) {
  std::error_code ec;
  root_ = std::filesystem::canonical(root, ec);
  if (ec) root_ = std::filesystem::absolute(root, ec).lexically_normal();
  below_ = root_.native();
  if (!below_.ends_with('/')) below_ += '/';
}

std::optional<bool> TreeBoundary::exists_inside(const std::filesystem::path& path) const {
  const std::string_view text = path.native();
  if (!text.starts_with(below_) || text.size() == below_.size() || text.ends_with('/') ||
      text.find("//") != std::string_view::npos) {
    return std::nullopt;
  }
  struct stat st {};
  if (reader_.lstat(text, st) == 0) {
    if (S_ISLNK(st.st_mode)) return std::nullopt;
    return true;
  }
  // Nothing there, with no link on the way to where the way ends.
  if (errno == ENOENT) return false;
  return std::nullopt;
}

error::Result<std::optional<std::string>> TreeBoundary::read_inside(const std::filesystem::path& path,
                                                                    std::size_t max_bytes) const {
  return reader_.read(path.native(), max_bytes);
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
  // A path written plainly, with no link on its way or at its end, is its
  // own canonical path.
  if (const std::optional<bool> exists = exists_inside(path)) {
    if (*exists) return ModuleFile{ModuleFile::Where::Inside, path, path.string()};
    return ModuleFile{ModuleFile::Where::Unknown, path, path.string()};
  }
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
  if (exists_inside(path)) return false;
  const std::optional<std::filesystem::path> leads = where_it_leads(path);
  return leads && !contains(*leads);
}

}  // namespace plugins::rust
