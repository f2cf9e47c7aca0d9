/*
 * Builds the Go dialect once, from the built-in Go role tables: it looks up the Go grammar's node
 * kinds by role name and groups them as functions, closures, nesting kinds and run-ending kinds
 * for the engine's walks.
 */
#include "plugins/languages/go/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::go::dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::Go>("go/config.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("go"), roles);
  shared::read_else_by_field(d, table, "[units] key", "[units] key");

  const config::Roles& r = d.roles;
  // Each role name resolves to one kind of the Go grammar.
  d.function_declaration = r.one("function_declaration");
  d.method_declaration = r.one("method_declaration");
  d.func_literal = r.one("func_literal");
  d.for_statement = r.one("for_statement");
  d.expression_switch_statement = r.one("expression_switch_statement");
  d.type_switch_statement = r.one("type_switch_statement");
  d.select_statement = r.one("select_statement");
  d.expression_statement = r.one("expression_statement");

  // if_statement is inherited from the base dialect rather than looked up here; func_literal
  // counts as a closure, not a function.
  shared::set_kinds(d, {.functions = {d.function_declaration, d.method_declaration},
                        .closures = {d.func_literal},
                        .nesting = {d.if_statement, d.for_statement, d.expression_switch_statement,
                                    d.type_switch_statement, d.select_statement},
                        .run_ends = {d.expression_statement}});
  return d;
}

const Dialect& build() { return engine::builtin_dialect<config::Chain::Go, make, role_cfg>(); }

}  // namespace plugins::go::dialect

// Instantiates the engine's walks for this dialect, matching the extern declaration in the header.
VORLIX_ENGINE_WALKS(plugins::go::Dialect);
