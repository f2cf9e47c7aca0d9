#include "plugins/languages/go/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::go {

engine::CogNesting Dialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                     engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  if (nesting_kinds.contains(kind)) return tally.nest(in);
  if (kw_else.matches(kind)) {
    engine::else_via_alternative(path, tally, alternative_field.id, if_statement);
    return in;
  }
  if (expression_statement.matches(kind)) {
    tally.reset_run();
    return in;
  }
  if (binary_expression.matches(kind)) {
    engine::boolean_scan(path, tally, [&](TSSymbol op) { return amp_amp.matches(op) || pipe_pipe.matches(op); });
    return in;
  }
  if (func_literal.matches(kind)) return engine::lambda_step(in);
  return in;
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::Go>("go/config.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("go"), roles);
  d.unit_kinds = engine::read_unit_kinds(table, "[units] key", "[units] key");
  d.alternative_field = engine::read_field(d.language, table, "alternative", "[fields].alternative");

  const config::Roles& r = d.roles;
  d.function_declaration = r.one("function_declaration");
  d.method_declaration = r.one("method_declaration");
  d.func_literal = r.one("func_literal");
  d.if_statement = r.one("if_statement");
  d.for_statement = r.one("for_statement");
  d.expression_switch_statement = r.one("expression_switch_statement");
  d.type_switch_statement = r.one("type_switch_statement");
  d.select_statement = r.one("select_statement");
  d.expression_statement = r.one("expression_statement");
  d.binary_expression = r.one("binary_expression");
  d.kw_else = r.one("kw_else");
  d.amp_amp = r.one("amp_amp");
  d.pipe_pipe = r.one("pipe_pipe");

  d.nesting_kinds = engine::kinds_of({d.if_statement, d.for_statement, d.expression_switch_statement,
                                      d.type_switch_statement, d.select_statement});
  return d;
}

const Dialect& build() { return engine::builtin_dialect<config::Chain::Go, make, role_cfg>(); }

}  // namespace dialect
}  // namespace plugins::go

VORLIX_ENGINE_WALKS(plugins::go::Dialect);
