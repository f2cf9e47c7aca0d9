#include "plugins/config/levels.hpp"

#include <utility>

#include "plugins/config/views.hpp"

namespace plugins::config {

api::LevelView ecmascript_files_level(std::string name, const toml::table& table) {
  api::LevelView level;
  level.name = std::move(name);
  level.edge_kinds = edge_kinds(table);
  level.node_attributes = node_attributes(table);
  // The files level shows files and libraries whatever [node_kinds] holds:
  // that table describes function units.
  level.node_kinds = api::default_node_kinds();
  level.cycle_kinds = api::default_cycle_kinds();
  return level;
}

api::LevelView ecmascript_functions_level(const toml::table& table) {
  api::LevelView level;
  level.name = "functions";
  level.node_kinds = node_kinds(table);
  level.cycle_kinds = api::default_cycle_kinds();
  return level;
}

}  // namespace plugins::config
