// The value of an inline `--config KEY=VALUE` override.
//
// A VALUE written as TOML, one that starts with "[", "{", a double or a
// single quote (`["cpp","h"]`, `['cpp','h']`, `"a,b"`), is read as one TOML
// value, as a configuration file would write it; one that does not read is
// refused, never cut at its commas. Any other VALUE takes the scalar reading
// (`override_scalar`: `cpp,h` a list, `true`, numbers, bare words).
//
// A value is then fitted to the key it is set at, judged by what the layers
// below hold there (the project's tables, the language's built-in table):
// where they hold a list, a text is a list of that one text (`extensions=cpp`
// is `["cpp"]`), and a boolean, a number or a date is refused naming the key
// and the list it takes: a value the language would read as no list would
// change what is analysed without a word.
#pragma once

#include <memory>
#include <string_view>

#include "cli/config/model.hpp"
#include "platform/error/error.hpp"

namespace cli::config {

// Whether VALUE is written as TOML (see above); blanks before it count not.
bool written_as_toml(std::string_view value);

// VALUE read as one TOML value; `key` names the override in the error.
error::Result<std::unique_ptr<toml::node>> toml_value(std::string_view key, std::string_view value);

// The value of the override `key`=`value`: TOML when written as TOML, else
// the scalar reading.
error::Result<std::unique_ptr<toml::node>> override_value(std::string_view key, std::string_view value);

// What the layers below hold at `path` (dotted) of the table of `lang` (as
// written; "base" for every language): the project's `[plugins.<lang>]`,
// `[plugins.base]`, then the language's built-in table (for "base", the
// first built-in table that has it). `toml::node_type::none` when none does.
toml::node_type kind_below(const PluginsConfig& plugins, std::string_view lang, std::string_view path);

// `value` fitted to a key whose layers below hold a value of kind `below`;
// `key` is the override's key, for the refusal.
error::Result<std::unique_ptr<toml::node>> fit_to_key(std::unique_ptr<toml::node> value, toml::node_type below,
                                                      std::string_view key);

}  // namespace cli::config
