#include "plugins/languages/go/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::go {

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
  static const config::RoleCfg cfg =
      engine::decode_role_cfg(config::builtin(config::Chain::Go), "go/config.toml [roles]/[halstead]/[loc] parse");
  return cfg;
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  Dialect d;
  d.language = grammars::by_name("go");
  d.roles = config::Roles::resolve(d.language, roles);
  const auto units = config::units(table);
  d.method_kind = engine::require(units, "method", "[units] key");
  d.default_kind = engine::require(units, "default", "[units] key");
  d.alternative_field_name =
      engine::require(engine::string_entries(table, "fields"), "alternative", "[fields].alternative");
  d.alternative_field = engine::field_id(d.language, d.alternative_field_name);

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

  d.name_field = engine::field_id(d.language, "name");
  d.parameters_field = engine::field_id(d.language, "parameters");
  d.nesting_kinds = engine::kinds_of({d.if_statement, d.for_statement, d.expression_switch_statement,
                                      d.type_switch_statement, d.select_statement});
  return d;
}

const Dialect& build() {
  static const Dialect dialect = make(config::builtin(config::Chain::Go), role_cfg());
  return dialect;
}

}  // namespace dialect
}  // namespace plugins::go

template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view, const plugins::go::Dialect&);
template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(std::string_view,
                                                                                    const plugins::go::Dialect&);
