#include "plugins/languages/ecmascript/test_files.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::ecmascript {
namespace {

using List = std::vector<std::string>;

// Calls `test(component)` on each "/"-separated component until it holds.
template <class Test>
bool any_component(std::string_view relative, Test&& test) {
  size_t start = 0;
  while (true) {
    const size_t slash = relative.find('/', start);
    if (test(relative.substr(start, slash - start))) return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

bool ends_with_any(std::string_view text, const List& endings) {
  return std::any_of(endings.begin(), endings.end(), [&](const std::string& e) { return text.ends_with(e); });
}

bool contains_any(std::string_view text, const List& parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](const std::string& p) { return text.find(p) != std::string_view::npos; });
}

bool listed(const List& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

bool has_skip_suffix(std::string_view path, const std::filesystem::path& source_root) {
  const std::optional<std::string> relative = shared::relative_text(path, source_root);
  if (!relative) return false;
  const List& suffixes = cfg::skip_lists().skip_suffixes;
  return any_component(*relative, [&](std::string_view component) { return ends_with_any(component, suffixes); });
}

bool ecmascript_is_test_path(std::string_view path, const std::filesystem::path& source_root) {
  const std::optional<std::string> relative = shared::relative_text(path, source_root);
  if (!relative) return false;
  const cfg::TestLists& t = cfg::test_lists();
  const std::string_view name = shared::file_name(*relative);
  const std::string_view stem = name.substr(0, name.find('.'));
  return any_component(*relative, [&](std::string_view component) { return listed(t.test_dirs, component); }) ||
         contains_any(name, t.test_infixes) || ends_with_any(stem, t.test_stem_suffixes);
}

}  // namespace plugins::ecmascript
