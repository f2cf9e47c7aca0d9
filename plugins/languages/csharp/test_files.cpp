#include "plugins/languages/csharp/test_files.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "platform/text/affixes.hpp"
#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::csharp {

namespace {

// Whether a folder of this name is a test project's.
bool test_project(std::string_view folder, const structure::Settings& s) {
  const size_t dot = folder.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view last = folder.substr(dot + 1);
  return text::ends_with_one_of(last, s.test_project_suffixes) ||
         std::find(s.test_project_names.begin(), s.test_project_names.end(), last) != s.test_project_names.end();
}

// Whether a file of this name is a project file named as a test project.
bool test_project_file(std::string_view name, const structure::Settings& s) {
  const std::optional<std::string_view> extension = walker::extension_of(name);
  if (!extension || !walker::listed_in(s.project_extensions, *extension)) return false;
  return test_project(name.substr(0, name.size() - extension->size() - 1), s);
}

}  // namespace

TestFiles::TestFiles(const std::filesystem::path& root) : root_(root.native()), root_path_(root) {
  while (root_.size() > 1 && root_.ends_with('/')) root_.pop_back();
}

bool TestFiles::contains(std::string_view path) {
  if (csharp_is_test_path(path, root_path_)) return true;
  const std::string_view prefix = root_ == "/" ? std::string_view() : std::string_view(root_);
  if (!path.starts_with(prefix) || path.size() <= prefix.size() || path[prefix.size()] != '/') return false;
  // The folders on the way, nearest first, up to the one below the root.
  for (size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > prefix.size();
       slash = path.rfind('/', slash - 1)) {
    if (holds_test_project(std::string(path.substr(0, slash)))) return true;
  }
  return false;
}

bool TestFiles::holds_test_project(const std::string& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  const structure::Settings& s = structure::config();
  bool holds = false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
       !holds && !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!test_project_file(it->path().filename().native(), s)) continue;
    std::error_code type_ec;
    holds = it->symlink_status(type_ec).type() == std::filesystem::file_type::regular;
  }
  folders_.emplace(folder, holds);
  return holds;
}

bool csharp_is_test_path(std::string_view path, const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(path, root);
  if (!relative) return false;
  const structure::Settings& s = structure::config();
  const std::string_view name = shared::file_name(*relative);
  if (text::ends_with_one_of(name, s.test_suffixes)) return true;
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
