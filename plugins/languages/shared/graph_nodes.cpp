/*
 * Builds the two node kinds of a file graph: a project file, with id and name taken from its path,
 * and an external package.
 */
#include "plugins/languages/shared/graph_nodes.hpp"

#include "plugins/languages/shared/measure.hpp"
#include "plugins/languages/shared/paths.hpp"

namespace plugins::shared {

api::Node file_node(std::string_view path, std::int64_t loc, std::string_view visibility) {
  api::Node node;
  set_file_path(node, path);
  // The name is taken from the id just set, so it comes from the repaired path.
  node.name = std::string(file_name(node.id));
  node.kind = "file";
  node.attributes.emplace("loc", loc);
  node.attributes.emplace("visibility", std::string(visibility));
  return node;
}

api::Node external_node(std::string id, std::string_view package) {
  api::Node node;
  node.id = std::move(id);
  node.kind = "external";
  node.name = std::string(package);
  node.attributes.emplace("external", true);
  return node;
}

}  // namespace plugins::shared
