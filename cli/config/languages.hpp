// Which languages a run analyses and what configuration each one sees.
//
// A language's configuration has three layers, lowest first: the plugin's
// built-in table (`LanguagePlugin::config`), the project's `[plugins.base]`
// and the project's `[plugins.<lang>]`. Two views are built from them:
//  - the plugin table (`merged_plugin_table`): all three layers, the two
//    project layers without their six settings sections; every plugin
//    operation receives it;
//  - the settings (`effective_lang_config`): the two project layers only,
//    restricted to the six sections, then the gate rules typed for the run
//    (`PluginsConfig::typed`) over them, those for every language and then
//    those for the language, decoded as a `LangConfig`.
//
// Languages are the registered plugins, named by id or by an alias from the
// `aliases` array of their built-in table; the registry is read afresh on
// every call, but for the names and aliases, read once.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config/model.hpp"
#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugin-api/principle.hpp"

namespace cli::config {

// Language name → plugin table, ascending by name.
using PluginTables = std::map<std::string, toml::table>;

// The plugin name equal to `name`, else the first plugin (registry order)
// with `name` among its aliases, else `name` unchanged. Exact comparison.
std::string resolve_language_alias(std::string_view name);

// The registered plugins whose `detect` finds their language under `dir`,
// each given its table from `tables` (an empty one when absent); sorted.
std::vector<std::string> detect_languages(const PluginTables& tables, const std::filesystem::path& dir,
                                          const api::WalkOptions& walk);

// The `--plugins` list, else the configuration's `enabled` list, each name
// made canonical, a language named twice kept once (at its first place);
// else the detected languages. With none, logs the no-language notice (at
// summary level) and returns an empty list. `source` is the project
// configuration's provenance, shown in the notice.
std::vector<std::string> select_languages(std::span<const std::string> plugins_arg,
                                          std::span<const std::string> enabled, const PluginTables& tables,
                                          const std::filesystem::path& dir, const api::WalkOptions& walk,
                                          const std::optional<std::string>& source);

// The notice logged when no language is chosen.
std::string no_language_notice(const std::filesystem::path& dir, const std::optional<std::string>& source);

// Fails when two selected languages claim one file extension (the
// `extensions` arrays of their plugin tables).
error::Result<void> check_extension_conflicts(std::span<const std::string> selected, const PluginTables& tables);

// The table a plugin's operations receive (see above).
toml::table merged_plugin_table(std::string_view lang, const std::map<std::string, toml::table>& lang_tables);

// The plugin table of every registered plugin.
PluginTables plugin_tables(const Config& config);
// The plugin tables of the given languages (a name no plugin knows gets the
// project layers alone).
PluginTables plugin_tables(const Config& config, std::span<const std::string> languages);

// The decoded settings of a language ("base" decodes `[plugins.base]`
// alone), the gate rules typed for the run over them. Failure: "building
// the effective config for language \"<lang>\"" over the decoding error.
error::Result<LangConfig> effective_lang_config(const Config& config, std::string_view lang);

// A project's principle definitions over a language's principles: each
// definition, in id order, replaces the principle with its id whole, in
// place, or is appended.
std::vector<api::Principle> merge_principles(std::vector<api::Principle> principles,
                                             const std::map<std::string, PrincipleDef>& defs);

}  // namespace cli::config
