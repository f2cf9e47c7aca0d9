#include "plugins/languages/shared/ignored_files.hpp"

#include "platform/text/utf8.hpp"

namespace plugins::shared {

IgnoredFiles::IgnoredFiles(std::span<const std::string> globs, const std::filesystem::path& root)
    : prefix_(text::display_path(root)) {
  if (!prefix_.ends_with('/')) prefix_ += '/';
  if (globs.empty()) return;
  error::Result<globs::GlobSet> compiled = globs::GlobSet::compile(globs);
  if (compiled) globs_ = std::move(*compiled);
}

bool IgnoredFiles::contains(std::string_view path) const {
  if (!globs_) return false;
  const std::string id = text::repair_utf8(path);
  std::string_view below = id;
  if (below.starts_with(prefix_)) {
    below.remove_prefix(prefix_.size());
    while (below.starts_with('/')) below.remove_prefix(1);
  }
  return globs_->matches(below);
}

}  // namespace plugins::shared
