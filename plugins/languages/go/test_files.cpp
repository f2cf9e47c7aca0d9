/*
 * Tells whether a listed Go file is a test file, judged from its path relative to the root against
 * the configured test folders and file-name suffixes.
 */
#include "plugins/languages/go/test_files.hpp"

#include "platform/text/affixes.hpp"
#include "plugins/languages/go/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::go {

bool go_is_test_path(std::string_view path, const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  // A path that has no relative form under the root is not a test file.
  if (!relative) return false;
  const structure::GoStructureConfig& s = structure::config();
  if (shared::any_component_listed(*relative, s.test_dirs)) return true;
  const std::string_view name = shared::file_name(*relative);
  return text::ends_with_one_of(name, s.test_suffixes);
}

}  // namespace plugins::go
