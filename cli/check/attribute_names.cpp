#include "cli/check/attribute_names.hpp"

#include <map>

#include "cli/config/languages.hpp"
#include "cli/dispatch.hpp"
#include "graph/builtin/specs.hpp"
#include "graph/cycles/cycles.hpp"
#include "plugin-api/registry.hpp"

namespace cli::check {

const std::set<std::string, std::less<>>& program_attribute_names() {
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> out;
    for (const auto& [key, spec] : graph::builtin::builtin_node_attributes().first) out.insert(key);
    for (const auto& [key, spec] : graph::builtin::builtin_coupling_attributes().first) out.insert(key);
    out.emplace(graph::cycles::kCycleAttribute);
    const std::map<std::string, toml::table> no_project;
    for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
      const std::string_view lang = plugin->name();
      for (const api::LevelView& level : plugin_levels(lang, config::merged_plugin_table(lang, no_project))) {
        if (level.name != "files") continue;
        for (const auto& [key, spec] : level.node_attributes) out.insert(key);
      }
    }
    return out;
  }();
  return names;
}

}  // namespace cli::check
