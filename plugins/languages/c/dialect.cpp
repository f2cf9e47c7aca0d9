/*
 * Builds the C dialect from the built-in C configuration chain. make starts from the C grammar and
 * the role tables, reads the default unit kind and the C-family settings from the table, then
 * resolves the C statement roles and groups them into the kind sets the engine measures with. The
 * macro at the end instantiates the engine's walks for this dialect type.
 */
#include "plugins/languages/c/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::c::dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::C>("cfamily ⊕ c/config.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("c"), roles);
  // A table without [units].default stops the program through require, with that key in the
  // message, as the death test expects.
  d.unit_kinds.fallback = engine::require(config::units(table), "default", "[units].default");
  cfamily::read_shared(d, table);

  const config::Roles& r = d.roles;
  d.for_statement = r.one("for_statement");
  d.while_statement = r.one("while_statement");
  d.do_statement = r.one("do_statement");
  d.switch_statement = r.one("switch_statement");
  d.conditional_expression = r.one("conditional_expression");
  d.parameter_declaration = r.one("parameter_declaration");
  d.variadic_parameter = r.one("variadic_parameter");

  d.nesting_kinds = engine::kinds_of({d.if_statement, d.for_statement, d.while_statement, d.do_statement,
                                      d.switch_statement, d.conditional_expression});
  d.parameter_kinds = engine::kinds_of({d.parameter_declaration, d.variadic_parameter});
  return d;
}

const Dialect& build() { return engine::builtin_dialect<config::Chain::C, make, role_cfg>(); }

}  // namespace plugins::c::dialect

VORLIX_ENGINE_WALKS(plugins::c::Dialect);
