#include "plugins/languages/csharp/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::csharp {

std::uint32_t Dialect::args(const engine::Path& path) const {
  const auto parameters = engine::field_child(path.node(), parameters_field);
  if (parameters && ts_node_child_count(*parameters) == 0 && ts_node_is_named(*parameters)) return 1;
  return FieldNamedDialect::args(path);
}

engine::CogNesting Dialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                     engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  if (nesting_kinds.contains(kind)) return tally.nest(in);
  if (kw_else.matches(kind)) {
    engine::else_via_alternative(path, tally, alternative_field.id, if_statement);
    return in;
  }
  if (binary_expression.matches(kind)) {
    engine::boolean_scan(path, tally, [&](TSSymbol op) { return amp_amp.matches(op) || pipe_pipe.matches(op); });
    return in;
  }
  if (lambda_expression.matches(kind) || anonymous_method_expression.matches(kind)) return engine::lambda_step(in);
  return in;
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::CSharp>("csharp/config.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("c_sharp"), roles);
  d.unit_kinds = engine::read_unit_kinds(table, "[units].method", "[units].default");
  d.alternative_field = engine::read_field(d.language, table, "alternative", "[fields].alternative");

  const config::Roles& r = d.roles;
  d.method_declaration = r.one("method_declaration");
  d.constructor_declaration = r.one("constructor_declaration");
  d.local_function_statement = r.one("local_function_statement");
  d.lambda_expression = r.one("lambda_expression");
  d.anonymous_method_expression = r.one("anonymous_method_expression");
  d.if_statement = r.one("if_statement");
  d.for_statement = r.one("for_statement");
  d.foreach_statement = r.one("foreach_statement");
  d.while_statement = r.one("while_statement");
  d.do_statement = r.one("do_statement");
  d.switch_statement = r.one("switch_statement");
  d.conditional_expression = r.one("conditional_expression");
  d.catch_clause = r.one("catch_clause");
  d.binary_expression = r.one("binary_expression");
  d.kw_else = r.one("kw_else");
  d.amp_amp = r.one("amp_amp");
  d.pipe_pipe = r.one("pipe_pipe");

  d.nesting_kinds =
      engine::kinds_of({d.if_statement, d.for_statement, d.foreach_statement, d.while_statement, d.do_statement,
                        d.switch_statement, d.conditional_expression, d.catch_clause});
  return d;
}

const Dialect& build() { return engine::builtin_dialect<config::Chain::CSharp, make, role_cfg>(); }

}  // namespace dialect
}  // namespace plugins::csharp

VORLIX_ENGINE_WALKS(plugins::csharp::Dialect);
