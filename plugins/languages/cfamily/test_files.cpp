/*
 * Decides test files from the path below the root, or says no when there is none: any segment
 * listed in test_dirs, else a test_suffixes ending of the file name.
 */
#include "plugins/languages/cfamily/test_files.hpp"

#include "platform/text/affixes.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::cfamily {
bool cfamily_is_test_path(std::string_view path, const std::filesystem::path& root, const CFamilyConfig& cfg) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  if (shared::any_component_listed(*relative, cfg.test_dirs)) return true;
  const std::string_view name = shared::file_name(*relative);
  return text::ends_with_one_of(name, cfg.test_suffixes);
}

}  // namespace plugins::cfamily
