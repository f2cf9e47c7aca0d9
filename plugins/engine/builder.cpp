/*
 * Reads what a plugin engine needs from an embedded language table and turns any absent or
 * undecodable piece into an embedded_fault carrying the caller's message. string_entries and
 * require work together for the lookups. read_unit_kinds needs method and default from [units].
 * read_field takes a name from [fields] and resolves its grammar id.
 */
#include "plugins/engine/builder.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/lookup.hpp"

namespace plugins::engine {

// An absent or non-table sub-table gives an empty map. Entries that are not strings are skipped,
// so require later reports them as missing.
std::map<std::string, std::string> string_entries(const toml::table& table, std::string_view name) {
  std::map<std::string, std::string> out;
  const toml::table* sub = table[name].as_table();
  if (sub == nullptr) return out;
  for (const auto& [key, value] : *sub) {
    if (const auto* s = value.as_string()) out.emplace(std::string(key.str()), s->get());
  }
  return out;
}

std::string require(const std::map<std::string, std::string>& entries, std::string_view key,
                    std::string_view stop_message) {
  const auto found = entries.find(std::string(key));
  if (found == entries.end()) api::embedded_fault(stop_message, "missing from the embedded language table");
  return found->second;
}

config::RoleCfg decode_role_cfg(const toml::table& table, std::string_view stop_message) {
  auto cfg = config::RoleCfg::from_toml(table);
  if (!cfg) api::embedded_fault(stop_message, cfg.error().message());
  return std::move(cfg).value();
}

// With Rust's units { default = "fn", method = "method" }, this gives method "method" and fallback
// "fn". A wrongly shaped [units] already stops inside config::units.
UnitKinds read_unit_kinds(const toml::table& table, std::string_view method_stop, std::string_view default_stop) {
  const auto units = config::units(table);
  UnitKinds kinds;
  kinds.method = require(units, "method", method_stop);
  kinds.fallback = require(units, "default", default_stop);
  return kinds;
}

// For Rust, the key return_type reads fields.return_type = "return_type" and resolves that name to
// the grammar's field id.
ConfiguredField read_field(const TSLanguage* grammar, const toml::table& table, std::string_view key,
                           std::string_view stop_message) {
  ConfiguredField field;
  field.name = require(string_entries(table, "fields"), key, stop_message);
  field.id = field_id(grammar, field.name);
  return field;
}

// Ids that did not resolve against the grammar are left out, so the set may hold fewer kinds than
// were given, or none.
config::KindSet kinds_of(std::initializer_list<config::KindId> ids) {
  config::KindSet set;
  for (const config::KindId id : ids) {
    if (id.resolved()) set.insert(id.value());
  }
  return set;
}

}  // namespace plugins::engine
