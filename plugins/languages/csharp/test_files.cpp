#include "plugins/languages/csharp/test_files.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::csharp {

namespace {

// Whether a folder of this name is a test project's.
bool test_project(std::string_view folder, const structure::Settings& s) {
  const size_t dot = folder.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view last = folder.substr(dot + 1);
  return std::any_of(s.test_project_suffixes.begin(), s.test_project_suffixes.end(),
                     [&](const std::string& suffix) { return last.ends_with(suffix); }) ||
         std::find(s.test_project_names.begin(), s.test_project_names.end(), last) != s.test_project_names.end();
}

}  // namespace

bool csharp_is_test_path(std::string_view path, const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  const structure::Settings& s = structure::config();
  const std::string_view name = shared::file_name(*relative);
  if (std::any_of(s.test_suffixes.begin(), s.test_suffixes.end(),
                  [&](const std::string& suffix) { return name.ends_with(suffix); }))
    return true;
  std::string_view rest = *relative;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (std::find(s.test_dirs.begin(), s.test_dirs.end(), component) != s.test_dirs.end()) return true;
    if (slash == std::string_view::npos) return false;
    if (test_project(component, s)) return true;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace plugins::csharp
