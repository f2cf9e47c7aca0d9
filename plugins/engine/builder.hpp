// Helpers of the dialect builders: setting a dialect's grammar, reading a
// language's [units] and [fields] strings, decoding its role tables, and the
// once-built role tables and dialect of the built-in configuration. The
// tables are compiled into the program, so a missing key or an undecodable
// table is a fault of the build: each helper stops the program with the
// builder's own message.
//
// Each language with one grammar offers, in its namespace `dialect`:
//   const config::RoleCfg& role_cfg();     its role tables, decoded once
//   Dialect make(const toml::table&, const config::RoleCfg&);
//                                          its dialect from a merged table
//   const Dialect& build();                make() of the built-in table, once
// and its dialect.cpp reads, in make():
//
//   Dialect d = engine::dialect_over<Dialect>(grammars::by_name("python"), roles);
//   d.unit_kinds = engine::read_unit_kinds(table, "[units] key", "[units] key");
// and read_field() for a [fields] name it needs.
#pragma once

#include <concepts>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "platform/toml/toml.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::engine {

// The string entries of the sub-table `name` of `table` (other entries are
// passed over); empty when it is absent or not a table.
std::map<std::string, std::string> string_entries(const toml::table& table, std::string_view name);

// The value of `key` in `entries`; stops the program with `stop_message`
// when it is absent.
std::string require(const std::map<std::string, std::string>& entries, std::string_view key,
                    std::string_view stop_message);

// The language's role tables decoded from its merged table; stops the
// program with `stop_message` followed by the decoder's error.
config::RoleCfg decode_role_cfg(const toml::table& table, std::string_view stop_message);

// A set of the resolved ids among `ids` (for a dialect's own groupings of
// single kinds).
config::KindSet kinds_of(std::initializer_list<config::KindId> ids);

// A fresh dialect of type D over `grammar`: its role tables resolved against
// the grammar and, for a FieldNamedDialect, the ids of the `name` and
// `parameters` fields.
template <std::derived_from<Dialect> D>
D dialect_over(const TSLanguage* grammar, const config::RoleCfg& roles) {
  D d;
  d.language = grammar;
  d.roles = config::Roles::resolve(grammar, roles);
  if constexpr (std::derived_from<D, FieldNamedDialect>) {
    d.name_field = field_id(grammar, "name");
    d.parameters_field = field_id(grammar, "parameters");
  }
  return d;
}

// The kind strings of the two common [units] slots.
struct UnitKinds {
  std::string method;    // [units].method: a unit that belongs to a type
  std::string fallback;  // [units].default: any other unit
};

// [units] `method`, then `default`, of the merged table; stops the program
// with `method_stop` or `default_stop` when that key is missing.
UnitKinds read_unit_kinds(const toml::table& table, std::string_view method_stop, std::string_view default_stop);

// A field named in [fields], and its id in the grammar (0 when the grammar
// has no such field).
struct ConfiguredField {
  std::string name;
  TSFieldId id = 0;
};

// The [fields] entry `key` of the merged table and its id in `grammar`;
// stops the program with `stop_message` when the key is missing.
ConfiguredField read_field(const TSLanguage* grammar, const toml::table& table, std::string_view key,
                           std::string_view stop_message);

// The role tables of the built-in table of `chain`, decoded once per
// process; stops the program with `stop_message` when they do not decode.
// One language's role_cfg() asks for each chain: its message is the one used.
template <config::Chain chain>
const config::RoleCfg& builtin_role_cfg(std::string_view stop_message) {
  static const config::RoleCfg cfg = decode_role_cfg(config::builtin(chain), stop_message);
  return cfg;
}

// `make(table, role_cfg())` of the built-in table of `chain`, built once per
// process: a language's build().
template <config::Chain chain, auto make, auto role_cfg>
const auto& builtin_dialect() {
  static const auto dialect = make(config::builtin(chain), role_cfg());
  return dialect;
}

}  // namespace plugins::engine
