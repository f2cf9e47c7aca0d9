// Whose are a tree's `.h` headers, C's or C++'s (see
// plugins/languages/cfamily/headers.hpp): decided once per run, before
// languages are detected, and written into both languages' plugin tables.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "cli/config/languages.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/cfamily/headers.hpp"

namespace cli::config {

// Whether the tree decides: the map holds both the `c` and the `cpp` table,
// and neither `[plugins.base]` nor `[plugins.c]` nor `[plugins.cpp]` of the
// project (`lang_tables`) lists `extensions`.
bool headers_need_counting(const PluginTables& tables, const std::map<std::string, toml::table>& lang_tables);

// When the project (`lang_tables`) lists `extensions` for one of C and C++
// alone, that list takes its extensions out of the other's built-in list
// (`plugins.cpp.extensions=["cpp","h"]` leaves C the `.c` files); lists the
// project sets for both, or under `[plugins.base]`, stand as written (and
// may conflict). A map without both tables is left as it is.
void give_project_extensions(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables);

// When `counts` (the C and C++ sources of the tree, tree_survey.hpp) hold
// more C++ sources than C sources, moves `h` from the `c` table's
// extensions to the `cpp` table's. Tables of other languages, and a map
// without both tables, are left as they are.
void settle_shared_headers(PluginTables& tables, const plugins::cfamily::SourceCounts& counts);

// All of it: gives the project's extensions, then, when the tree decides,
// counts the sources of `dir` walked with `walk` and settles the headers.
void settle_shared_headers(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables,
                           const std::filesystem::path& dir, const api::WalkOptions& walk);

}  // namespace cli::config
