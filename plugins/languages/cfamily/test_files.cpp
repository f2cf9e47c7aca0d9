#include "plugins/languages/cfamily/test_files.hpp"

#include <algorithm>

#include "plugins/languages/shared/paths.hpp"

namespace plugins::cfamily {
namespace {

bool any_segment_listed(std::string_view relative, const std::vector<std::string>& list) {
  while (true) {
    const size_t slash = relative.find('/');
    if (std::find(list.begin(), list.end(), relative.substr(0, slash)) != list.end()) return true;
    if (slash == std::string_view::npos) return false;
    relative.remove_prefix(slash + 1);
  }
}

}  // namespace

bool cfamily_is_test_path(std::string_view path, const std::filesystem::path& root, const CFamilyConfig& cfg) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  if (any_segment_listed(*relative, cfg.test_dirs)) return true;
  const std::string_view name = shared::file_name(*relative);
  return std::any_of(cfg.test_suffixes.begin(), cfg.test_suffixes.end(),
                     [&](const std::string& suffix) { return name.ends_with(suffix); });
}

}  // namespace plugins::cfamily
