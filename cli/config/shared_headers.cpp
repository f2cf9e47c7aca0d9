#include "cli/config/shared_headers.hpp"

#include <algorithm>

#include "plugins/languages/cfamily/headers.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/table.hpp"

namespace cli::config {
namespace {

bool lists_extensions(const std::map<std::string, toml::table>& lang_tables, const std::string& key) {
  const auto table = lang_tables.find(key);
  return table != lang_tables.end() && table->second.contains("extensions");
}

// Takes every extension of `given`'s list out of `other`'s list.
void take_extensions(const toml::table& given, toml::table& other) {
  const std::vector<std::string> taken = plugins::shared::string_list(given, "extensions");
  toml::array* list = other["extensions"].as_array();
  if (list == nullptr) return;
  for (auto item = list->begin(); item != list->end();) {
    const auto* text = item->as_string();
    const bool given_away = text != nullptr && std::find(taken.begin(), taken.end(), text->get()) != taken.end();
    item = given_away ? list->erase(item) : item + 1;
  }
}

}  // namespace

void settle_shared_headers(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables,
                           const std::filesystem::path& dir, const api::WalkOptions& walk) {
  const auto c = tables.find("c");
  const auto cpp = tables.find("cpp");
  if (c == tables.end() || cpp == tables.end()) return;
  const bool c_set = lists_extensions(lang_tables, "base") || lists_extensions(lang_tables, "c");
  const bool cpp_set = lists_extensions(lang_tables, "base") || lists_extensions(lang_tables, "cpp");
  // Lists the project sets for both stand as written (and may conflict).
  if (c_set && cpp_set) return;
  if (c_set || cpp_set) {
    if (c_set) {
      take_extensions(c->second, cpp->second);
    } else {
      take_extensions(cpp->second, c->second);
    }
    return;
  }
  const std::vector<std::string> c_skip = plugins::shared::string_list(c->second, "skip_dirs");
  const std::vector<std::string> cpp_skip = plugins::shared::string_list(cpp->second, "skip_dirs");
  const plugins::cfamily::SourceCounts counts =
      plugins::cfamily::count_sources(dir, c_skip, cpp_skip, plugins::shared::walker_switches(walk));
  if (plugins::cfamily::headers_are_cpp(counts)) plugins::cfamily::give_headers_to_cpp(c->second, cpp->second);
}

}  // namespace cli::config
