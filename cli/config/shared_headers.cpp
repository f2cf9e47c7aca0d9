/*
 * Decides whether `.h` headers go to C or C++ for a run and edits the two languages' plugin tables
 * to match. The full settle_shared_headers first lets a project's extension list for one of the
 * two languages take its extensions out of the other's list. Then, only when no project table
 * lists extensions, it surveys the tree and, with more C++ sources than C, moves `h` to the C++
 * table. The project's tables (`lang_tables`) are only read; the plugin tables are edited in
 * place.
 */
#include "cli/config/shared_headers.hpp"

#include <algorithm>

#include "cli/config/tree_survey.hpp"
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
  // Erasing returns the next position, so the iterator advances by hand only when the item stays.
  // Items that are not strings are kept.
  for (auto item = list->begin(); item != list->end();) {
    const auto* text = item->as_string();
    const bool given_away = text != nullptr && std::find(taken.begin(), taken.end(), text->get()) != taken.end();
    item = given_away ? list->erase(item) : item + 1;
  }
}

}  // namespace

bool headers_need_counting(const PluginTables& tables, const std::map<std::string, toml::table>& lang_tables) {
  if (!tables.contains("c") || !tables.contains("cpp")) return false;
  for (const char* key : {"base", "c", "cpp"}) {
    // Any project list of extensions means the project has chosen, so the tree is not counted.
    if (lists_extensions(lang_tables, key)) return false;
  }
  return true;
}

void give_project_extensions(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables) {
  const auto c = tables.find("c");
  const auto cpp = tables.find("cpp");
  // A base list applies to both languages, so neither takes from the other.
  if (c == tables.end() || cpp == tables.end() || lists_extensions(lang_tables, "base")) return;
  const bool c_set = lists_extensions(lang_tables, "c");
  const bool cpp_set = lists_extensions(lang_tables, "cpp");
  // When both are set or neither is, the lists stand as they are.
  if (c_set == cpp_set) return;
  if (c_set) {
    take_extensions(c->second, cpp->second);
  } else {
    take_extensions(cpp->second, c->second);
  }
}

void settle_shared_headers(PluginTables& tables, const plugins::cfamily::SourceCounts& counts) {
  const auto c = tables.find("c");
  const auto cpp = tables.find("cpp");
  if (c == tables.end() || cpp == tables.end()) return;
  if (plugins::cfamily::headers_are_cpp(counts)) plugins::cfamily::give_headers_to_cpp(c->second, cpp->second);
}

void settle_shared_headers(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables,
                           const std::filesystem::path& dir, const api::WalkOptions& walk) {
  give_project_extensions(tables, lang_tables);
  if (!headers_need_counting(tables, lang_tables)) return;
  const TreeSurvey survey = survey_tree(tables, {}, true, dir, walk);
  settle_shared_headers(tables, *survey.sources);
}

}  // namespace cli::config
