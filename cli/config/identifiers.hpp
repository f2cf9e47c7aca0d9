// The names a project gives (metrics, check rules, definitions, principles,
// groups, node and edge kinds, attributes) are identifiers: rule ids are made
// of them, code-scanning pages show them as titles, fingerprints match them
// and the fix prompt tells the reader to type one back. A name that holds a
// control, format or other hidden character (text::holds_hidden) would read
// as another, or as nothing, wherever it is shown: it is refused, named
// escaped.
#pragma once

#include <string_view>

#include "cli/config/model.hpp"
#include "platform/error/error.hpp"

namespace cli::config {

// The first name of a language's settings (`lang` as the table is keyed:
// "base" or a language) that holds a hidden character, as an error.
error::Result<void> check_setting_names(const LangConfig& settings, std::string_view lang);

// The same for the keys of the graph tables of a plugin table (node and
// edge kinds, node and edge attributes, attribute groups).
error::Result<void> check_graph_names(const toml::table& plugin_table, std::string_view lang);

}  // namespace cli::config
