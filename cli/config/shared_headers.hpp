// Whose are a tree's `.h` headers, C's or C++'s (see
// plugins/languages/cfamily/headers.hpp): decided once per run, before
// languages are detected, and written into both languages' plugin tables.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "cli/config/languages.hpp"
#include "plugin-api/plugin.hpp"

namespace cli::config {

// When neither `[plugins.base]` nor `[plugins.c]` nor `[plugins.cpp]` of the
// project (`lang_tables`) lists `extensions`, and the tree under `dir`
// walked with `walk` holds more C++ sources than C sources, moves `h` from
// the `c` table's extensions to the `cpp` table's. When the project lists
// them for one of the two alone, that list takes its extensions out of the
// other's built-in list (`plugins.cpp.extensions=["cpp","h"]` leaves C the
// `.c` files); lists the project sets for both stand as written. Tables of
// other languages, and a map without both tables, are left as they are.
void settle_shared_headers(PluginTables& tables, const std::map<std::string, toml::table>& lang_tables,
                           const std::filesystem::path& dir, const api::WalkOptions& walk);

}  // namespace cli::config
