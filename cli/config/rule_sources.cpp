/*
 * Finds which layer set the value in force of a gate rule for a language. rules_tables gathers the
 * `rules` table of each `[plugins.<name>]` table of a layer, keyed by canonical name. rule_sources
 * pairs the typed options and the project's tables with those of the embedded defaults.
 * rule_origin turns a rule id into its key path through rule_setting, then looks through the
 * layers from the typed ones down to the built-in base table and returns the first that holds the
 * setting.
 */
#include "cli/config/rule_sources.hpp"

#include <utility>

#include "cli/config/languages.hpp"
#include "plugin-api/merge.hpp"

namespace cli::config {

namespace {

// Whether `rules` holds a value at the keys of `setting`.
bool holds_setting(const std::map<std::string, toml::table>& tables, const std::string& name,
                   const std::vector<std::string>& setting) {
  // A name with no table holds nothing. Otherwise each key steps one table deeper, so {"cycles",
  // "mutual"} is held only when `cycles` is a table that holds `mutual`.
  const auto found = tables.find(name);
  if (found == tables.end()) return false;
  const toml::node* at = &found->second;
  for (const std::string& key : setting) {
    const toml::table* table = at->as_table();
    // A value that is not a table on the way, such as `cycles = 3`, ends the walk with no setting
    // held.
    if (table == nullptr) return false;
    at = table->get(key);
    if (at == nullptr) return false;
  }
  return true;
}

// The option typed for `dotted` ("rules.checks.x") or for a key below it
// ("rules.checks.x.when"), the one that came last for a key below.
std::optional<std::string> typed_option(const std::map<std::string, std::string>& origins,
                                        const std::string& dotted) {
  // An exact match wins. Otherwise the keys below are scanned in map order and the last one's
  // option is kept. For "rules.checks.x", the option of "rules.checks.x.when" beats that of
  // "rules.checks.x.level", because it sorts later.
  if (auto exact = origins.find(dotted); exact != origins.end()) return exact->second;
  // The trailing dot keeps "rules.checks.xy" from counting as below "rules.checks.x".
  const std::string below = dotted + ".";
  std::optional<std::string> option;
  for (auto at = origins.lower_bound(below); at != origins.end() && at->first.starts_with(below); ++at) {
    option = at->second;
  }
  return option;
}

}  // namespace

std::map<std::string, toml::table> rules_tables(const toml::table& layer) {
  std::map<std::string, toml::table> out;
  const toml::table* plugins = layer["plugins"].as_table();
  if (plugins == nullptr) return out;
  for (const auto& [key, value] : *plugins) {
    const toml::table* table = value.as_table();
    const toml::table* rules = table ? (*table)["rules"].as_table() : nullptr;
    if (rules == nullptr) continue;
    // An alias and its canonical name land on one entry; the table met later in iteration is
    // deep-merged over the one already there.
    const std::string name = key.str() == "base" ? std::string("base") : resolve_language_alias(key.str());
    auto present = out.find(name);
    if (present == out.end()) out.emplace(name, *rules);
    else present->second = api::deep_merge(std::move(present->second), *rules);
  }
  return out;
}

RuleSources rule_sources(TypedRules typed, std::map<std::string, toml::table> files) {
  // The built-in tables are read again from embedded_defaults() on each call.
  return RuleSources{std::move(typed), std::move(files), rules_tables(embedded_defaults())};
}

std::optional<std::vector<std::string>> rule_setting(std::string_view rule) {
  static constexpr std::string_view kCycle = "cycle.";
  static constexpr std::string_view kThreshold = "threshold.file.";
  static constexpr std::string_view kCheck = "check.";
  if (rule.starts_with(kCycle)) return std::vector<std::string>{"cycles", std::string(rule.substr(kCycle.size()))};
  // The rest after the prefix stays one key, so "threshold.file.a.b" gives {"thresholds", "file",
  // "a.b"}.
  if (rule.starts_with(kThreshold)) {
    return std::vector<std::string>{"thresholds", "file", std::string(rule.substr(kThreshold.size()))};
  }
  if (rule.starts_with(kCheck)) return std::vector<std::string>{"checks", std::string(rule.substr(kCheck.size()))};
  return std::nullopt;
}

RuleOrigin rule_origin(const RuleSources& sources, std::string_view lang, std::string_view rule) {
  const std::optional<std::vector<std::string>> setting = rule_setting(rule);
  // An unknown rule id has no setting and yields the default origin, `nothing`.
  if (!setting) return {};
  // Typed options are keyed by this dotted form; "cycle.mutual" becomes "rules.cycles.mutual".
  std::string dotted = "rules";
  for (const std::string& key : *setting) dotted.append(".").append(key);
  const std::string language(lang);
  if (auto own = sources.typed.language_origin.find(language); own != sources.typed.language_origin.end()) {
    if (auto option = typed_option(own->second, dotted)) return {RuleSetBy::typed_for_language, std::move(*option)};
  }
  if (auto option = typed_option(sources.typed.every_origin, dotted)) {
    return {RuleSetBy::typed_for_all, std::move(*option)};
  }
  // Below the typed options, a file's table outranks the built-in one, and the language's tables
  // outrank the base ones.
  if (holds_setting(sources.files, language, *setting)) return {RuleSetBy::file_language, {}};
  if (holds_setting(sources.builtin, language, *setting)) return {RuleSetBy::builtin_language, {}};
  if (holds_setting(sources.files, "base", *setting)) return {RuleSetBy::file_base, {}};
  if (holds_setting(sources.builtin, "base", *setting)) return {RuleSetBy::builtin_base, {}};
  return {};
}

}  // namespace cli::config
