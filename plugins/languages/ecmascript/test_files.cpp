/*
 * Applies the two post-walk filters. Each turns `path` into text below `source_root` with
 * shared::relative_text, answers false when that fails, and matches the result against lists of
 * the built-in table read once per process.
 */
#include "plugins/languages/ecmascript/test_files.hpp"

#include <optional>
#include <string>
#include <vector>

#include "platform/text/affixes.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::ecmascript {

bool has_skip_suffix(std::string_view path, const std::filesystem::path& source_root) {
  const std::optional<std::string> relative = shared::relative_text(path, source_root);
  if (!relative) return false;
  const std::vector<std::string>& suffixes = cfg::skip_lists().skip_suffixes;
  return shared::any_component(*relative,
                               [&](std::string_view component) { return text::ends_with_one_of(component, suffixes); });
}

bool ecmascript_is_test_path(std::string_view path, const std::filesystem::path& source_root) {
  const std::optional<std::string> relative = shared::relative_text(path, source_root);
  if (!relative) return false;
  const cfg::TestLists& t = cfg::test_lists();
  const std::string_view name = shared::file_name(*relative);
  // The stem stops at the first dot: "user_spec.test.js" gives "user_spec", and a name with no
  // dot, where find gives npos, keeps the whole name.
  const std::string_view stem = name.substr(0, name.find('.'));
  return shared::any_component_listed(*relative, t.test_dirs) || text::contains_one_of(name, t.test_infixes) ||
         text::ends_with_one_of(stem, t.test_stem_suffixes);
}

}  // namespace plugins::ecmascript
