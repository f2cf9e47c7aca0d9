// The level descriptors of a grammar-based language, built afresh from its
// effective table on every call.
//
//   files       edge kinds and node attributes of the table; node kinds
//               "file" and "external"; cycle kinds "mutual" and "chain"
//   functions   node kinds of the table ([node_kinds]); no edge kinds or
//               attributes; cycle kinds "mutual" and "chain"
//
// Neither level has a grouping, edge attributes or attribute groups. A
// wrongly shaped table stops the program (see plugins/config/views.hpp).
#pragma once

#include <string_view>
#include <vector>

#include "platform/toml/toml.hpp"
#include "plugin-api/plugin.hpp"

namespace plugins::shared {

api::LevelView files_level(const toml::table& lang);
api::LevelView functions_level(const toml::table& lang);

// Which levels a language produces.
enum class Levels { files, files_and_functions };

// The descriptors of `which`, "files" first. The "functions" descriptor is
// returned whether or not a project turns that level on.
std::vector<api::LevelView> levels(const toml::table& lang, Levels which);

// The keys of the effective table the descriptors of `which` are built from.
std::vector<std::string_view> level_keys(Levels which);

}  // namespace plugins::shared
