/*
 * Warns of `[plugins.<name>]` tables and `--config plugins.<name>.…` overrides whose name is not a
 * language id, an alias, `enabled` or `base`. The set of names is gathered from the registry once
 * and then shared by every check and by the did-you-mean candidates, which are also fixed on first
 * use. Table warnings are capped per file and followed by a count of the rest; override warnings
 * are given once per language name.
 */
#include "cli/config/language_names.hpp"

#include <algorithm>
#include <set>

#include "cli/config/languages.hpp"
#include "cli/language_list.hpp"
#include "cli/suggest.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/registry.hpp"

namespace cli::config {

namespace {

constexpr std::string_view kOverridePrefix = "plugins.";

// Every language id and alias, ascending.
const std::set<std::string>& language_names() {
  // Built on the first call and reused afterwards. Only string entries of a plugin's `aliases`
  // array count.
  static const std::set<std::string> kNames = [] {
    std::set<std::string> names;
    for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
      names.emplace(plugin->name());
      const toml::table table = plugin->config();
      if (const toml::array* aliases = table.get_as<toml::array>("aliases")) {
        for (const toml::node& alias : *aliases) {
          if (const auto* text = alias.as_string()) names.insert(text->get());
        }
      }
    }
    return names;
  }();
  return kNames;
}

}  // namespace

bool known_plugins_key(std::string_view key) {
  return key == "enabled" || key == "base" || language_names().count(std::string(key)) != 0;
}

std::optional<std::string> closest_language_name(std::string_view name) {
  // The candidates are views into the static set, which outlives them. Because they come from a
  // std::set, they are in ascending order.
  static const std::vector<std::string_view> kCandidates(language_names().begin(), language_names().end());
  const auto best = did_you_mean(name, kCandidates);
  if (!best) return std::nullopt;
  return std::string(*best);
}

std::string unknown_language_warning(std::string_view where, std::string_view name) {
  std::string line = "⚠ " + text::escape_controls(where) + ": no language is named '" + text::escape_controls(name) +
                     "', so no language reads it";
  if (auto closest = closest_language_name(name)) {
    // When the closest name is an alias, its id is shown too: with an alias 'py' of python, the
    // line ends "did you mean 'py' (python)?".
    const std::string id = resolve_language_alias(*closest);
    line += "; did you mean '" + *closest + "'";
    if (id != *closest) line += " (" + id + ")";
    return line + "?";
  }
  // Built once, so the language list in this tail is fixed at its first use.
  static const std::string kNoneClose = "; the languages are " + language_list() + ", and 'base' sets every one";
  return line + kNoneClose;
}

std::vector<std::string> unknown_language_tables(const toml::table& layer, std::string_view file) {
  std::vector<std::string> lines;
  const toml::table* plugins = layer.get_as<toml::table>("plugins");
  if (plugins == nullptr) return lines;
  std::size_t more = 0;
  for (const auto& [key, value] : *plugins) {
    // Values that are not tables, and keys that are known, produce no warning here.
    if (!value.is_table() || known_plugins_key(key.str())) continue;
    // Once five lines are written, the rest are only counted. For example, eight unknown tables
    // give five named warnings plus one line saying "3 more tables".
    if (lines.size() == kNamedUnknownTables) {
      ++more;
      continue;
    }
    lines.push_back(unknown_language_warning("[plugins." + std::string(key.str()) + "] in " + std::string(file),
                                             key.str()));
  }
  if (more > 0) {
    lines.push_back("⚠ " + text::escape_controls(file) + ": " + std::to_string(more) + " more table" +
                    (more == 1 ? " under [plugins] names" : "s under [plugins] name") + " no language, so no language reads " +
                    (more == 1 ? "it" : "them"));
  }
  return lines;
}

std::vector<std::string> unknown_language_overrides(const std::vector<std::string>& overrides) {
  std::vector<std::string> lines;
  std::set<std::string_view> warned;
  for (const std::string& text : overrides) {
    // The key is everything before the first '='. A text without '=' keeps its whole length,
    // because find returns npos and substr clamps to the end.
    const std::string_view key = std::string_view(text).substr(0, text.find('='));
    if (!key.starts_with(kOverridePrefix)) continue;
    const std::string_view rest = key.substr(kOverridePrefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) continue;  // refused by the overrides themselves
    const std::string_view lang = rest.substr(0, dot);
    // `warned` holds views into `overrides`, which outlive the loop, so an unknown language is
    // reported only at its first override.
    if (known_plugins_key(lang) || !warned.insert(lang).second) continue;
    lines.push_back(unknown_language_warning("--config " + std::string(key), lang));
  }
  return lines;
}

}  // namespace cli::config
