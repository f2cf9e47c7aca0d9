#include "cli/config/shared_headers.hpp"

#include "cli/config/tree_survey.hpp"

namespace cli::config {
namespace {

bool lists_extensions(const std::map<std::string, toml::table>& lang_tables, const std::string& key) {
  const auto table = lang_tables.find(key);
  return table != lang_tables.end() && table->second.contains("extensions");
}

}  // namespace

bool headers_need_counting(const PluginTables& tables, const std::map<std::string, toml::table>& lang_tables) {
  if (!tables.contains("c") || !tables.contains("cpp")) return false;
  for (const char* key : {"base", "c", "cpp"}) {
    if (lists_extensions(lang_tables, key)) return false;
  }
  return true;
}

void settle_shared_headers(PluginTables& tables, const plugins::cfamily::SourceCounts& counts) {
  const auto c = tables.find("c");
  const auto cpp = tables.find("cpp");
  if (c == tables.end() || cpp == tables.end()) return;
  if (plugins::cfamily::headers_are_cpp(counts)) plugins::cfamily::give_headers_to_cpp(c->second, cpp->second);
}

void settle_shared_headers(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables,
                           const std::filesystem::path& dir, const api::WalkOptions& walk) {
  if (!headers_need_counting(tables, lang_tables)) return;
  const TreeSurvey survey = survey_tree(tables, {}, true, dir, walk);
  settle_shared_headers(tables, *survey.sources);
}

}  // namespace cli::config
