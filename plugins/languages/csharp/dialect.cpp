#include "plugins/languages/csharp/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::csharp {

std::uint32_t Dialect::args(const engine::Path& path) const {
  const auto parameters = engine::field_child(path.node(), parameters_field);
  if (parameters && ts_node_child_count(*parameters) == 0 && ts_node_is_named(*parameters)) return 1;
  return engine::count_params(path, parameters_field, roles.non_arg_kinds);
}

engine::CogNesting Dialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                     engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  if (nesting_kinds.contains(kind)) return tally.nest(in);
  if (kw_else.matches(kind)) {
    // `else if`: the inner if counts itself.
    const engine::Frame* parent = path.parent();
    const auto alternative = parent != nullptr ? engine::field_child(parent->node, alternative_field) : std::nullopt;
    if (!alternative || !if_statement.matches(ts_node_symbol(*alternative))) tally.plain();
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
  static const config::RoleCfg cfg = engine::decode_role_cfg(config::builtin(config::Chain::CSharp),
                                                             "csharp/config.toml [roles]/[halstead]/[loc] parse");
  return cfg;
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  Dialect d;
  d.language = grammars::by_name("c_sharp");
  d.roles = config::Roles::resolve(d.language, roles);
  const auto units = config::units(table);
  d.method_kind = engine::require(units, "method", "[units].method");
  d.default_kind = engine::require(units, "default", "[units].default");
  d.alternative_field_name =
      engine::require(engine::string_entries(table, "fields"), "alternative", "[fields].alternative");
  d.alternative_field = engine::field_id(d.language, d.alternative_field_name);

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

  d.name_field = engine::field_id(d.language, "name");
  d.parameters_field = engine::field_id(d.language, "parameters");
  d.nesting_kinds =
      engine::kinds_of({d.if_statement, d.for_statement, d.foreach_statement, d.while_statement, d.do_statement,
                        d.switch_statement, d.conditional_expression, d.catch_clause});
  return d;
}

const Dialect& build() {
  static const Dialect dialect = make(config::builtin(config::Chain::CSharp), role_cfg());
  return dialect;
}

}  // namespace dialect
}  // namespace plugins::csharp

template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view,
                                                                      const plugins::csharp::Dialect&);
template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(
    std::string_view, const plugins::csharp::Dialect&);
