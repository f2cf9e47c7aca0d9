/*
 * Decides whether a Python source path is a test file, using the test lists of the structure
 * settings.
 */
#include "plugins/languages/python/test_files.hpp"

#include "platform/text/affixes.hpp"
#include "plugins/languages/python/settings.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::python {

bool py_is_test_path(std::string_view path, const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  const structure::Settings& s = structure::config();
  const std::string_view name = shared::file_name(*relative);
  // A path that has no text relative to root is never a test. Otherwise any one of these suffices:
  // a listed folder among its components, a listed file name, a listed prefix on a name with a
  // Python extension, or a listed suffix at the end of the name.
  return shared::any_component_listed(*relative, s.test_dirs) || walker::listed_in(s.test_files, name) ||
         (text::ends_with_one_of(name, s.dotted_extensions) && text::starts_with_one_of(name, s.test_prefixes)) ||
         text::ends_with_one_of(name, s.test_suffixes);
}

}  // namespace plugins::python
