#include "plugins/languages/go/test_files.hpp"

#include <algorithm>

#include "plugins/languages/go/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::go {

bool go_is_test_path(std::string_view path, const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  const structure::GoStructureConfig& s = structure::config();
  if (shared::any_component_listed(*relative, s.test_dirs)) return true;
  const std::string_view name = shared::file_name(*relative);
  return std::any_of(s.test_suffixes.begin(), s.test_suffixes.end(),
                     [&](const std::string& suffix) { return name.ends_with(suffix); });
}

}  // namespace plugins::go
