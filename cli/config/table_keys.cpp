#include "cli/config/table_keys.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "cli/config/languages.hpp"
#include "cli/suggest.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/registry.hpp"

namespace cli::config {

namespace {

constexpr std::string_view kKeyOverridePrefix = "plugins.";
constexpr std::string_view kSections[] = {"ignore", "rules", "metrics", "levels", "report", "principles"};

// The keys of each language's table by its id, and of `base`: the keys of
// every built-in table beside the sections.
const std::map<std::string, std::vector<std::string>>& keys_by_table() {
  static const std::map<std::string, std::vector<std::string>> kKeys = [] {
    std::map<std::string, std::set<std::string>> sets;
    std::set<std::string>& every = sets["base"];
    for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
      std::set<std::string>& own = sets[std::string(plugin->name())];
      for (auto&& [key, value] : plugin->config()) {
        own.emplace(key.str());
        every.emplace(key.str());
      }
    }
    std::map<std::string, std::vector<std::string>> keys;
    for (auto& [table, set] : sets) {
      set.insert(std::begin(kSections), std::end(kSections));
      keys.emplace(table, std::vector<std::string>(set.begin(), set.end()));
    }
    return keys;
  }();
  return kKeys;
}

}  // namespace

const std::vector<std::string_view>& known_table_keys(std::string_view lang) {
  static const std::map<std::string, std::vector<std::string_view>> kViews = [] {
    std::map<std::string, std::vector<std::string_view>> views;
    for (const auto& [table, keys] : keys_by_table()) {
      views.emplace(table, std::vector<std::string_view>(keys.begin(), keys.end()));
    }
    return views;
  }();
  static const std::vector<std::string_view> kNone;
  const auto found = kViews.find(lang == "base" ? std::string(lang) : resolve_language_alias(lang));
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
  std::size_t more = 0;
  for (const auto& [lang, value] : *plugins) {
    const toml::table* table = value.as_table();
    if (table == nullptr || known_table_keys(lang.str()).empty()) continue;
    for (const auto& [key, setting] : *table) {
      const std::vector<std::string_view>& known = known_table_keys(lang.str());
      if (std::binary_search(known.begin(), known.end(), key.str())) continue;
      if (lines.size() == kNamedUnknownKeys) {
        ++more;
        continue;
      }
      lines.push_back(unknown_key_warning(
          "plugins." + std::string(lang.str()) + "." + std::string(key.str()) + " in " + std::string(file), lang.str(),
          key.str()));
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
    const std::vector<std::string_view>& known = known_table_keys(lang);
    if (known.empty() || std::binary_search(known.begin(), known.end(), first)) continue;
    if (!warned.emplace(lang, first).second) continue;
    lines.push_back(unknown_key_warning("--config " + std::string(key), lang, first));
  }
  return lines;
}

}  // namespace cli::config
