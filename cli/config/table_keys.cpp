#include "cli/config/table_keys.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "cli/config/languages.hpp"
#include "cli/suggest.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/registry.hpp"

namespace cli::config {

namespace {

constexpr std::string_view kKeyOverridePrefix = "plugins.";
constexpr std::string_view kSections[] = {"ignore", "rules", "metrics", "levels", "report", "principles"};

bool is_section(std::string_view key) {
  return std::find(std::begin(kSections), std::end(kSections), key) != std::end(kSections);
}

// What the tables are read for: the keys of each language's table by its
// id, and of `base` (the sections, the keys of its built-in table and those
// its operations read from the project's); and, per table and key, the
// languages that hold the key in their built-in table and read it as built
// in whatever a project sets.
struct TableReading {
  std::map<std::string, std::vector<std::string>> known;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> built_in;
  std::set<std::string> read_from_project_by_any;
};

const TableReading& table_reading() {
  static const TableReading kReading = [] {
    TableReading reading;
    std::map<std::string, std::set<std::string>> sets;
    std::set<std::string>& every = sets["base"];
    for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
      const std::string lang(plugin->name());
      std::set<std::string>& own = sets[lang];
      const std::vector<std::string> read = plugin->project_keys();
      const std::set<std::string> from_project(read.begin(), read.end());
      for (const std::string& key : read) {
        own.insert(key);
        every.insert(key);
        reading.read_from_project_by_any.insert(key);
      }
      for (auto&& [key, value] : plugin->config()) {
        const std::string name(key.str());
        own.insert(name);
        every.insert(name);
        if (from_project.contains(name) || is_section(name)) continue;
        reading.built_in[lang][name].push_back(lang);
        reading.built_in["base"][name].push_back(lang);
      }
    }
    for (auto& [table, set] : sets) {
      set.insert(std::begin(kSections), std::end(kSections));
      reading.known.emplace(table, std::vector<std::string>(set.begin(), set.end()));
    }
    for (auto& [key, langs] : reading.built_in["base"]) std::sort(langs.begin(), langs.end());
    return reading;
  }();
  return kReading;
}

std::string table_name(std::string_view lang) {
  return lang == "base" ? std::string(lang) : resolve_language_alias(lang);
}

// The warning for `key` of the table of `lang` when the languages it reaches
// read it as built in; nothing when one reads it from the project or the
// table takes no such key.
std::optional<std::string> built_in_warning(std::string_view where, std::string_view lang, std::string_view key) {
  const TableReading& reading = table_reading();
  const auto table = reading.built_in.find(table_name(lang));
  if (table == reading.built_in.end()) return std::nullopt;
  const auto langs = table->second.find(std::string(key));
  if (langs == table->second.end()) return std::nullopt;
  std::string line = "⚠ " + text::escape_controls(where) + ": [plugins." + text::escape_controls(lang) + "] key '" +
                     text::escape_controls(key) + "' is read as built in";
  if (lang != "base" || !reading.read_from_project_by_any.contains(std::string(key))) {
    return line + "; a project's setting changes nothing";
  }
  line += " by ";
  for (std::size_t i = 0; i < langs->second.size(); ++i) line += (i ? ", " : "") + langs->second[i];
  return line + "; a project's setting changes nothing for them";
}

// The warning for `key` of the table of `lang`, if it is owed one.
std::optional<std::string> key_warning(std::string_view where, std::string_view lang, std::string_view key) {
  const std::vector<std::string_view>& known = known_table_keys(lang);
  if (!std::binary_search(known.begin(), known.end(), key)) return unknown_key_warning(where, lang, key);
  return built_in_warning(where, lang, key);
}

}  // namespace

const std::vector<std::string_view>& known_table_keys(std::string_view lang) {
  static const std::map<std::string, std::vector<std::string_view>> kViews = [] {
    std::map<std::string, std::vector<std::string_view>> views;
    for (const auto& [table, keys] : table_reading().known) {
      views.emplace(table, std::vector<std::string_view>(keys.begin(), keys.end()));
    }
    return views;
  }();
  static const std::vector<std::string_view> kNone;
  const auto found = kViews.find(table_name(lang));
  return found != kViews.end() ? found->second : kNone;
}

std::string unknown_key_warning(std::string_view where, std::string_view lang, std::string_view key) {
  const std::vector<std::string_view>& known = known_table_keys(lang);
  std::string line = "⚠ " + text::escape_controls(where) + ": [plugins." + text::escape_controls(lang) +
                     "] takes no key '" + text::escape_controls(key) + "', so nothing reads it";
  if (const auto close = did_you_mean(key, known)) return line + "; did you mean '" + std::string(*close) + "'?";
  // None alike enough to be meant: the nearest is still named.
  std::string_view nearest;
  double best = -1;
  for (std::string_view candidate : known) {
    const double alike = similarity(key, candidate);
    if (alike > best) {
      best = alike;
      nearest = candidate;
    }
  }
  return line + "; the key most like it is '" + std::string(nearest) + "'";
}

std::vector<std::string> unknown_table_keys(const toml::table& layer, std::string_view file) {
  std::vector<std::string> lines;
  const toml::table* plugins = layer.get_as<toml::table>("plugins");
  if (plugins == nullptr) return lines;
  std::size_t named = 0, more = 0;
  for (const auto& [lang, value] : *plugins) {
    const toml::table* table = value.as_table();
    if (table == nullptr || known_table_keys(lang.str()).empty()) continue;
    for (const auto& [key, setting] : *table) {
      // Keys read as built in are few and each named; keys nothing reads
      // are named the first few, then counted.
      const std::vector<std::string_view>& known = known_table_keys(lang.str());
      const bool unknown = !std::binary_search(known.begin(), known.end(), key.str());
      if (unknown && named == kNamedUnknownKeys) {
        ++more;
        continue;
      }
      const std::string where =
          "plugins." + std::string(lang.str()) + "." + std::string(key.str()) + " in " + std::string(file);
      std::optional<std::string> line =
          unknown ? unknown_key_warning(where, lang.str(), key.str()) : built_in_warning(where, lang.str(), key.str());
      if (!line) continue;
      named += unknown ? 1 : 0;
      lines.push_back(std::move(*line));
    }
  }
  if (more > 0) {
    lines.push_back("⚠ " + text::escape_controls(file) + ": " + std::to_string(more) + " more key" +
                    (more == 1 ? "" : "s") + " of language tables " + (more == 1 ? "is" : "are") +
                    " read by nothing");
  }
  return lines;
}

std::vector<std::string> unknown_override_keys(const std::vector<std::string>& overrides) {
  std::vector<std::string> lines;
  std::set<std::pair<std::string_view, std::string_view>> warned;
  for (const std::string& text : overrides) {
    const std::string_view key = std::string_view(text).substr(0, text.find('='));
    if (!key.starts_with(kKeyOverridePrefix)) continue;
    const std::string_view rest = key.substr(kKeyOverridePrefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) continue;  // refused by the overrides themselves
    const std::string_view lang = rest.substr(0, dot);
    const std::string_view first = rest.substr(dot + 1, rest.find('.', dot + 1) - dot - 1);
    if (known_table_keys(lang).empty() || !warned.emplace(lang, first).second) continue;
    if (auto line = key_warning("--config " + std::string(key), lang, first)) lines.push_back(std::move(*line));
  }
  return lines;
}

}  // namespace cli::config
