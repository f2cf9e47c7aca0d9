#include "plugins/languages/python/test_files.hpp"

#include <algorithm>

#include "plugins/languages/python/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::python {
namespace {

bool listed(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool ends_with_any(std::string_view text, const std::vector<std::string>& endings) {
  return std::any_of(endings.begin(), endings.end(), [&](const std::string& e) { return text.ends_with(e); });
}

bool starts_with_any(std::string_view text, const std::vector<std::string>& starts) {
  return std::any_of(starts.begin(), starts.end(), [&](const std::string& s) { return text.starts_with(s); });
}

}  // namespace

bool py_is_test_path(std::string_view path, const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  const structure::Settings& s = structure::config();
  const std::string_view name = shared::file_name(*relative);
  return shared::any_component_listed(*relative, s.test_dirs) || listed(s.test_files, name) ||
         (ends_with_any(name, s.dotted_extensions) && starts_with_any(name, s.test_prefixes)) ||
         ends_with_any(name, s.test_suffixes);
}

}  // namespace plugins::python
