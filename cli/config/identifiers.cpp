/*
 * Checks the names that a language's settings and graph tables define for hidden characters, and
 * stops at the first one found with an error that says where it sits. check_setting_names walks
 * metrics and their groups, then check rules and their groups, then definitions, then principles.
 * check_graph_names walks the keys of five graph tables. Both go through refuse_hidden, which
 * succeeds when text::first_hidden finds nothing.
 */
#include "cli/config/identifiers.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/text/escape.hpp"

namespace cli::config {

namespace {

// "the metric name "ev\u{202e}il" under [plugins.base.metrics] holds …".
error::Result<void> refuse_hidden(std::string_view what, std::string_view name, std::string_view lang,
                                  std::string_view table) {
  const std::optional<char32_t> hidden = text::first_hidden(name);
  if (!hidden) return {};
  // Named by its code point too: one that writing keeps (a joiner inside an
  // emoji) is not escaped where the name is shown.
  char code[16];
  // %04X pads to at least four hex digits, as in U+200B, and a larger code point prints all its
  // digits. The 16-byte buffer fits any 32-bit value: "U+", at most eight digits and the
  // terminator.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*hidden));
  return error::Error(std::string(what) + " " + text::quoted(name) + " under [plugins." + text::escape_controls(lang) +
                      "." + std::string(table) + "] holds a control, format or other hidden character (" + code +
                      "); such a name is an identifier "
                      "(rule ids, titles, fingerprints and prompts are made of it): give it one that reads and "
                      "types back as it is");
}

}  // namespace

error::Result<void> check_setting_names(const LangConfig& settings, std::string_view lang) {
  for (const auto& [name, metric] : settings.metrics) {
    if (auto ok = refuse_hidden("the metric name", name, lang, "metrics"); !ok.ok()) return ok;
    if (!metric.group) continue;
    // A group is only reached after its metric's name has passed, and that name is escaped again
    // where it appears in the shown table path.
    if (auto ok = refuse_hidden("the metric group", *metric.group, lang, "metrics." + text::escape_controls(name));
        !ok.ok()) {
      return ok;
    }
  }
  for (const auto& [name, check] : settings.rules.checks) {
    if (auto ok = refuse_hidden("the check rule name", name, lang, "rules.checks"); !ok.ok()) return ok;
    if (!check.group) continue;
    if (auto ok = refuse_hidden("the check rule group", *check.group, lang, "rules.checks." + text::escape_controls(name));
        !ok.ok()) {
      return ok;
    }
  }
  for (const auto& [name, def] : settings.rules.defs) {
    if (auto ok = refuse_hidden("the definition name", name, lang, "rules.defs"); !ok.ok()) return ok;
  }
  for (const auto& [id, principle] : settings.principles) {
    if (auto ok = refuse_hidden("the principle id", id, lang, "principles"); !ok.ok()) return ok;
  }
  return {};
}

error::Result<void> check_graph_names(const toml::table& plugin_table, std::string_view lang) {
  static constexpr struct {
    std::string_view table;
    std::string_view what;
  } kNamed[] = {{"node_kinds", "the node kind"},
                {"edge_kinds", "the edge kind"},
                {"node_attributes", "the node attribute"},
                {"edge_attributes", "the edge attribute"},
                {"attribute_groups", "the attribute group"}};
  for (const auto& named : kNamed) {
    // get_as yields null both for a missing key and for a value that is no table, so either case
    // is skipped rather than refused.
    const toml::table* table = plugin_table.get_as<toml::table>(named.table);
    if (table == nullptr) continue;
    for (auto&& [key, value] : *table) {
      // Only the keys are checked; the values under them are not looked at here.
      if (auto ok = refuse_hidden(named.what, key.str(), lang, named.table); !ok.ok()) return ok;
    }
  }
  return {};
}

}  // namespace cli::config
