// Keys a language table is read for, and the warnings for one it is not.
//
// A `[plugins.<lang>]` table (and `[plugins.base]`, which every language
// inherits) is read for the six settings sections (`ignore`, `rules`,
// `metrics`, `levels`, `report`, `principles`), for the keys of the
// language's built-in table (`extensions`, `aliases`, the node kinds, …) and
// for those its plugin reads from the project (`project_keys`);
// `[plugins.base]` for those of every language. Any other key changes
// nothing: a misspelt `extensoins` leaves the extensions as they were. Such
// a key is warned of with the known key of that table most like it.
//
// A key of a built-in table that the plugin reads as built in
// (`[plugins.ts] alias_prefix`, `[plugins.csharp] test_dirs`, the node-kind
// tables of the dialects) changes nothing either, and is warned of as read
// as built in; under `[plugins.base]`, naming the languages that read it so
// when others read it from the project (`test_dirs`: C and C++ do).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/document.hpp"

namespace cli::config {

// The keys the table of `lang` (a language id or alias, or "base") is read
// for, ascending; none for a name that is no language (warned of apart).
const std::vector<std::string_view>& known_table_keys(std::string_view lang);

// The warning for `key` of the table of `lang`, which reads no such key;
// `where` says where it was written ("--config plugins.cpp.extensoins",
// "plugins.cpp.extensoins in vorlix.toml").
std::string unknown_key_warning(std::string_view where, std::string_view lang, std::string_view key);

// How many keys of one file that no table reads are warned of by name.
inline constexpr std::size_t kNamedUnknownKeys = 5;

// One warning per key of a language table of the layer's `[plugins]` that
// the table is not read for or that is read as built in, in table and key
// order: every key read as built in, the first kNamedUnknownKeys keys that
// nothing reads, then one line that counts the others. `file` is the
// layer's file as the loader names it.
std::vector<std::string> unknown_table_keys(const toml::table& layer, std::string_view file);

// One warning per `--config plugins.<lang>.<key>…` override whose key the
// table of `lang` is not read for or reads as built in, in order, each
// table and key once.
std::vector<std::string> unknown_override_keys(const std::vector<std::string>& overrides);

}  // namespace cli::config
