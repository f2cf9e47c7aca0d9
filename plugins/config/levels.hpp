// The graph levels of the grammar-based ECMAScript languages (JavaScript and
// TypeScript), assembled from the schema views of their language table.
//
//   files       edge kinds and node attributes of the table; node kinds
//               "file" and "external"; cycle kinds "mutual" and "chain"
//   functions   node kinds of the table ([node_kinds]: arrow, function,
//               generator, method); cycle kinds "mutual" and "chain"
//
// Neither level has a grouping. Both are built afresh on every call.
#pragma once

#include <string>

#include "platform/toml/toml.hpp"
#include "plugin-api/plugin.hpp"

namespace plugins::config {

api::LevelView ecmascript_files_level(std::string name, const toml::table& table);
api::LevelView ecmascript_functions_level(const toml::table& table);

}  // namespace plugins::config
