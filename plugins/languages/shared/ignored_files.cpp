/*
 * Decides whether a path is ignored by the globs. The root's display text plus "/" is fixed at
 * construction, and `contains()` strips that prefix or a "{…}" prefix before matching. `compile()`
 * reports a bad glob, whereas the public constructor drops all globs when any fails.
 */
#include "plugins/languages/shared/ignored_files.hpp"

#include "platform/text/utf8.hpp"

namespace plugins::shared {

IgnoredFiles::IgnoredFiles(const std::filesystem::path& root) : prefix_(text::display_path(root)) {
  // The slash keeps a root of /a from claiming /ab/x.
  if (!prefix_.ends_with('/')) prefix_ += '/';
}

error::Result<IgnoredFiles> IgnoredFiles::compile(std::span<const std::string> globs,
                                                  const std::filesystem::path& root) {
  IgnoredFiles ignored(root);
  if (globs.empty()) return ignored;
  error::Result<globs::GlobSet> compiled = globs::GlobSet::compile(globs);
  if (!compiled) return std::move(compiled).error();
  ignored.globs_ = std::move(*compiled);
  return ignored;
}

IgnoredFiles::IgnoredFiles(std::span<const std::string> globs, const std::filesystem::path& root)
    : IgnoredFiles(root) {
  if (globs.empty()) return;
  error::Result<globs::GlobSet> compiled = globs::GlobSet::compile(globs);
  if (compiled) globs_ = std::move(*compiled);
}

std::string_view IgnoredFiles::match_path(std::string_view path) const {
  // The root itself, e.g. "/a" against the prefix "/a/", gives an empty path.
  if (path.size() + 1 == prefix_.size() && prefix_.starts_with(path)) return {};  // the root itself
  if (path.starts_with(prefix_)) {
    path.remove_prefix(prefix_.size());
  } else if (const std::size_t close = path.find('}'); path.starts_with('{') && close != std::string_view::npos) {
    path.remove_prefix(close + 1);
  } else {
    return path;
  }
  while (path.starts_with('/')) path.remove_prefix(1);
  return path;
}

bool IgnoredFiles::contains(std::string_view path) const {
  if (!globs_) return false;
  if (text::is_valid_utf8(path)) return globs_->matches(match_path(path));
  // An invalid path is repaired into this local, which lives until the match ends because
  // `match_path` returns a view into it.
  const std::string repaired = text::repair_utf8(path);
  return globs_->matches(match_path(repaired));
}

}  // namespace plugins::shared
