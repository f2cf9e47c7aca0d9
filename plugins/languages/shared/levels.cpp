/*
 * Builds the files and functions level descriptors from a language table. `levels()` always puts
 * files first and adds functions only for `files_and_functions`.
 */
#include "plugins/languages/shared/levels.hpp"

#include "plugins/config/views.hpp"

namespace plugins::shared {

api::LevelView files_level(const toml::table& lang) {
  api::LevelView level;
  level.name = "files";
  level.edge_kinds = config::edge_kinds(lang);
  level.node_attributes = config::node_attributes(lang);
  // Files and libraries, whatever [node_kinds] holds: that table describes
  // the function units.
  level.node_kinds = api::default_node_kinds();
  level.cycle_kinds = api::default_cycle_kinds();
  return level;
}

api::LevelView functions_level(const toml::table& lang) {
  api::LevelView level;
  level.name = "functions";
  // Unlike the files level, this level takes its node kinds from the table.
  level.node_kinds = config::node_kinds(lang);
  level.cycle_kinds = api::default_cycle_kinds();
  return level;
}

std::vector<std::string_view> level_keys(Levels which) {
  // Files reads only these two keys; functions adds `node_kinds`, which `functions_level` reads.
  if (which == Levels::files) return {"edge_kinds", "node_attributes"};
  return {"edge_kinds", "node_attributes", "node_kinds"};
}

std::vector<api::LevelView> levels(const toml::table& lang, Levels which) {
  std::vector<api::LevelView> out;
  out.push_back(files_level(lang));
  if (which == Levels::files_and_functions) out.push_back(functions_level(lang));
  return out;
}

}  // namespace plugins::shared
