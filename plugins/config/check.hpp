// The check of a language's effective table (its built-in table with the
// project's [plugins.base] and [plugins.<lang>] tables merged over it).
//
// The plugin operations that read the graph schema, principles and metric
// descriptions cannot return errors, yet those tables can come from the
// project's configuration. The project configuration loader calls this once
// per command for every registered plugin's effective table, so that a
// wrongly shaped table written by a project ends the command as an ordinary
// configuration error (status 1) instead of reaching a plugin.
#pragma once

#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace plugins::config {

// Decodes [edge_kinds], [node_kinds], [node_attributes], [edge_attributes],
// [attribute_groups], [units], [specs] and [[principles]] as the readers do.
// The first failure is returned with the reader's label as context and the
// key path from the language table down, for example
//   [edge_kinds] shape: invalid type: integer `1`, expected struct EdgeKindSpec
//   in `edge_kinds.uses`
// For `language` "c" or "cpp" it then checks the keys their `detect` and
// `structure` operations require (cfamily_keys.hpp). Callers add the
// language ("building the plugin table for language \"rust\"").
error::Result<void> check_language_table(const toml::table& table, std::string_view language = {});

}  // namespace plugins::config
