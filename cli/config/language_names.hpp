// Language names a configuration writes that name no language.
//
// A `[plugins.<lang>]` table, or a `--config plugins.<lang>.…` value, under
// a name that is neither a language id nor an alias is read by no language:
// a gate it was meant to set is off. Such a name is warned of, with the
// closest known name (as every "did you mean" judges it) or, when none is
// close, with the languages there are. `enabled` and `base` are no languages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/document.hpp"

namespace cli::config {

// Whether `key` of a `[plugins]` table names a language, an alias of one,
// or is one of the keys that are no language (`enabled`, `base`).
bool known_plugins_key(std::string_view key);

// The language id or alias most like `name` when one is alike enough to be
// what was meant, by the same measure as every "did you mean" of the
// command line; the first of equally good names in ascending order wins.
std::optional<std::string> closest_language_name(std::string_view name);

// The warning for `name`, which names no language; `where` says where it
// was written ("[plugins.pyton] in vorlix.toml", "--config plugins.pyton.x").
std::string unknown_language_warning(std::string_view where, std::string_view name);

// How many tables of one file that name no language are warned of by name.
inline constexpr std::size_t kNamedUnknownTables = 5;

// One warning per table of the layer's `[plugins]` whose key names no
// language, in key order, for the first kNamedUnknownTables; then one line
// that counts the others. `file` is the layer's file as the loader names it.
std::vector<std::string> unknown_language_tables(const toml::table& layer, std::string_view file);

// One warning per language name of the `--config plugins.<lang>.<path>=…`
// overrides that names no language, at its first override, in order.
std::vector<std::string> unknown_language_overrides(const std::vector<std::string>& overrides);

}  // namespace cli::config
