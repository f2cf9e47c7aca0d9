/*
 * Chooses the languages of a run and builds the configuration each one sees, all from the plugin
 * registry. select_languages makes names canonical through resolve_language_alias, whose name
 * table is built once. detect_languages and check_extension_conflicts read the per-language tables
 * that plugin_tables builds through merged_plugin_table. effective_lang_config layers base, then
 * the language, then the typed gate rules, and decodes the result. merge_principles lays a
 * project's principle definitions over a plugin's own list.
 */
#include "cli/config/languages.hpp"

#include <algorithm>

#include "cli/config/schema.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/decode.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/merge.hpp"
#include "plugin-api/registry.hpp"

namespace cli::config {

namespace {

// The string entries of an array entry of a table, in order.
std::vector<std::string> strings_of(const toml::table& table, std::string_view key) {
  std::vector<std::string> out;
  // A missing key or a value that is no array yields an empty list, and entries that are not
  // strings are dropped.
  if (const toml::array* array = table[key].as_array()) {
    for (const toml::node& element : *array) {
      if (const auto* text = element.as_string()) out.push_back(text->get());
    }
  }
  return out;
}

std::vector<std::string> canonical_once(std::span<const std::string> names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::string canonical = resolve_language_alias(name);
    // Order is kept and names equal after resolving are kept once. For example, {"py", "python",
    // "go"} with py an alias of python gives {"python", "go"}.
    if (std::find(out.begin(), out.end(), canonical) == out.end()) out.push_back(std::move(canonical));
  }
  return out;
}

}  // namespace

std::string resolve_language_alias(std::string_view name) {
  // Each name and alias with its language: a name before any alias, the
  // first plugin's alias before a later one's. Built once: a configuration
  // may name a million tables, and a plugin's table is built on each call.
  static const std::map<std::string, std::string, std::less<>> kLanguages = [] {
    std::map<std::string, std::string, std::less<>> languages;
    const auto plugins = api::registered_plugins();
    for (const api::LanguagePlugin* plugin : plugins) languages.emplace(plugin->name(), plugin->name());
    for (const api::LanguagePlugin* plugin : plugins) {
      for (std::string& alias : strings_of(plugin->config(), "aliases")) {
        languages.emplace(std::move(alias), plugin->name());
      }
    }
    return languages;
  }();
  // The transparent comparator lets the string_view be looked up without building a std::string.
  const auto found = kLanguages.find(name);
  // An unknown name comes back unchanged, so the result alone does not tell an unknown name from a
  // plugin id.
  return found != kLanguages.end() ? found->second : std::string(name);
}

std::vector<std::string> detect_languages(const PluginTables& tables, const std::filesystem::path& dir,
                                          const api::WalkOptions& walk) {
  std::vector<std::string> found;
  // A plugin with no entry in `tables` is still asked, with this empty table.
  const toml::table empty;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    auto table = tables.find(std::string(plugin->name()));
    if (plugin->detect(table == tables.end() ? empty : table->second, dir, walk)) found.emplace_back(plugin->name());
  }
  // Sorted by name, so the result does not depend on registry order.
  std::sort(found.begin(), found.end());
  return found;
}

std::string no_language_notice(const std::filesystem::path& dir, const std::optional<std::string>& source) {
  std::string hint;
  if (source) {
    hint = "add `[plugins] enabled = [\"<name>\"]` to " + text::escape_controls(*source) +
           " (run `vorlix docs` for a list of built-in plugins)";
  } else {
    hint = "create a `vorlix.toml` at the project root with:\n\tversion = \"" + std::string(kConfigVersion) +
           "\"\n\t[plugins]\n\tenabled = [\"<name>\"]";
  }
  return "notice: no supported language detected in " + text::shown_path(dir) +
         "; nothing to analyze\n  → or pin the language in config: " + hint;
}

std::vector<std::string> select_languages(std::span<const std::string> plugins_arg,
                                          std::span<const std::string> enabled, const PluginTables& tables,
                                          const std::filesystem::path& dir, const api::WalkOptions& walk,
                                          const std::optional<std::string>& source) {
  // An explicit list wins outright: with `--plugins` given, `enabled` and detection are not
  // consulted.
  if (!plugins_arg.empty()) return canonical_once(plugins_arg);
  if (!enabled.empty()) return canonical_once(enabled);
  std::vector<std::string> detected = detect_languages(tables, dir, walk);
  // This is only logged; the empty list is still returned as a normal result.
  if (detected.empty()) api::log_info(no_language_notice(dir, source));
  return detected;
}

error::Result<void> check_extension_conflicts(std::span<const std::string> selected, const PluginTables& tables) {
  std::map<std::string, std::vector<std::string>> claims;
  const toml::table empty;
  for (const std::string& lang : selected) {
    auto table = tables.find(lang);
    // A selected language without a table claims no extensions.
    for (std::string& extension : strings_of(table == tables.end() ? empty : table->second, "extensions")) {
      // Claims are keyed by extension in a std::map, so conflicts are listed in ascending
      // extension order and each extension's languages in selection order. For example, c and cpp
      // both listing "h" give ".h claimed by: c, cpp".
      claims[std::move(extension)].push_back(lang);
    }
  }
  std::string lines;
  for (const auto& [extension, langs] : claims) {
    if (langs.size() < 2) continue;
    // Every conflict after the first starts a new indented line.
    if (!lines.empty()) lines += "\n  ";
    lines += "." + extension + " claimed by: ";
    for (std::size_t i = 0; i < langs.size(); ++i) {
      if (i) lines += ", ";
      lines += langs[i];
    }
  }
  if (lines.empty()) return {};
  return error::Error(
      "extension conflict between active plugins — a file would be analysed by multiple languages (breaking the "
      "one-file-one-language invariant):\n  " +
      lines + "\nFix: adjust `extensions` in `[plugins.<lang>]` or restrict `[plugins] enabled = [\"...\"]`.");
}

toml::table merged_plugin_table(std::string_view lang, const std::map<std::string, toml::table>& lang_tables) {
  toml::table merged;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    if (plugin->name() == lang) {
      // A name no plugin carries starts from an empty table, so it gets the project layers alone.
      merged = plugin->config();
      break;
    }
  }
  if (auto base = lang_tables.find("base"); base != lang_tables.end()) {
    // Base is merged before the language's own table, so a key set in both takes the language's
    // value. The false argument selects the non-settings part.
    merged = api::deep_merge(std::move(merged), settings_sections(base->second, false));
  }
  if (auto own = lang_tables.find(std::string(lang)); own != lang_tables.end()) {
    merged = api::deep_merge(std::move(merged), settings_sections(own->second, false));
  }
  return merged;
}

PluginTables plugin_tables(const Config& config) {
  PluginTables tables;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    const std::string name(plugin->name());
    // Checking first avoids building a table that emplace would then discard when two plugins
    // share a name.
    if (!tables.contains(name)) tables.emplace(name, merged_plugin_table(name, config.plugins.lang_tables));
  }
  return tables;
}

PluginTables plugin_tables(const Config& config, std::span<const std::string> languages) {
  PluginTables tables;
  for (const std::string& lang : languages) {
    // A language listed twice is built only once.
    if (!tables.contains(lang)) tables.emplace(lang, merged_plugin_table(lang, config.plugins.lang_tables));
  }
  return tables;
}

error::Result<LangConfig> effective_lang_config(const Config& config, std::string_view lang) {
  const auto& tables = config.plugins.lang_tables;
  toml::table merged;
  auto layer = [&](std::string_view key) {
    auto found = tables.find(std::string(key));
    if (found == tables.end()) return;
    // The true argument here selects the settings sections, the opposite of the plugin-table view.
    // Each layer's test spellings are normalised before it is merged.
    toml::table sections = settings_sections(found->second, true);
    normalize_test_spellings(sections);
    merged = api::deep_merge(std::move(merged), std::move(sections));
  };
  layer("base");
  // For "base" the base layer is applied once, not twice.
  if (lang != "base") layer(lang);
  // The gate rules typed for the run come last, over every table of a file:
  // those for every language, then those for this one.
  const TypedRules& typed = config.plugins.typed;
  if (!typed.every.empty()) merged = api::deep_merge(std::move(merged), typed.every);
  if (auto own = typed.by_language.find(std::string(lang)); own != typed.by_language.end()) {
    merged = api::deep_merge(std::move(merged), own->second);
  }
  // The error context names the language quoted, over whatever the decoder reported.
  return decode_lang_config(merged).context("building the effective config for language " + tomlio::quoted(lang));
}

std::vector<api::Principle> merge_principles(std::vector<api::Principle> principles,
                                             const std::map<std::string, PrincipleDef>& defs) {
  for (const auto& [id, def] : defs) {
    // A missing label or title falls back to the id. The other fields are taken as they stand, so
    // a definition replaces even the fields it leaves unset.
    api::Principle principle{id,
                             def.label.value_or(id),
                             def.title.value_or(id),
                             def.prompt,
                             def.doc_url,
                             def.sort_metric,
                             def.connections};
    // A linear search per definition. A match is overwritten in place and keeps its position;
    // otherwise the definition is appended after all existing principles, in id order.
    auto same = std::find_if(principles.begin(), principles.end(),
                             [&key = id](const api::Principle& existing) { return existing.id == key; });
    if (same != principles.end()) {
      *same = std::move(principle);
    } else {
      principles.push_back(std::move(principle));
    }
  }
  return principles;
}

}  // namespace cli::config
