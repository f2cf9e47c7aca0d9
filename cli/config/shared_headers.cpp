#include "cli/config/shared_headers.hpp"

#include "plugins/languages/cfamily/headers.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/table.hpp"

namespace cli::config {
namespace {

bool lists_extensions(const std::map<std::string, toml::table>& lang_tables, const std::string& key) {
  const auto table = lang_tables.find(key);
  return table != lang_tables.end() && table->second.contains("extensions");
}

}  // namespace

void settle_shared_headers(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables,
                           const std::filesystem::path& dir, const api::WalkOptions& walk) {
  const auto c = tables.find("c");
  const auto cpp = tables.find("cpp");
  if (c == tables.end() || cpp == tables.end()) return;
  for (const char* key : {"base", "c", "cpp"}) {
    if (lists_extensions(lang_tables, key)) return;
  }
  const std::vector<std::string> c_skip = plugins::shared::string_list(c->second, "skip_dirs");
  const std::vector<std::string> cpp_skip = plugins::shared::string_list(cpp->second, "skip_dirs");
  const plugins::cfamily::SourceCounts counts =
      plugins::cfamily::count_sources(dir, c_skip, cpp_skip, plugins::shared::walker_switches(walk));
  if (plugins::cfamily::headers_are_cpp(counts)) plugins::cfamily::give_headers_to_cpp(c->second, cpp->second);
}

}  // namespace cli::config
