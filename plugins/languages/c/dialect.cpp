#include "plugins/languages/c/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::c::dialect {

const config::RoleCfg& role_cfg() {
  static const config::RoleCfg cfg = engine::decode_role_cfg(
      config::builtin(config::Chain::C), "cfamily ⊕ c/config.toml [roles]/[halstead]/[loc] parse");
  return cfg;
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  Dialect d;
  d.language = grammars::by_name("c");
  d.roles = config::Roles::resolve(d.language, roles);
  d.default_kind = engine::require(config::units(table), "default", "[units].default");
  d.declarator_field_name =
      engine::require(engine::string_entries(table, "fields"), "declarator", "[fields].declarator");
  d.declarator_field = engine::field_id(d.language, d.declarator_field_name);

  const config::Roles& r = d.roles;
  d.function_definition = r.one("function_definition");
  d.function_declarator = r.one("function_declarator");
  d.if_statement = r.one("if_statement");
  d.for_statement = r.one("for_statement");
  d.while_statement = r.one("while_statement");
  d.do_statement = r.one("do_statement");
  d.switch_statement = r.one("switch_statement");
  d.conditional_expression = r.one("conditional_expression");
  d.else_clause = r.one("else_clause");
  d.binary_expression = r.group("binary_expression");
  d.parameter_list = r.one("parameter_list");
  d.parameter_declaration = r.one("parameter_declaration");
  d.variadic_parameter = r.one("variadic_parameter");
  d.amp_amp = r.one("amp_amp");
  d.pipe_pipe = r.one("pipe_pipe");

  d.nesting_kinds = engine::kinds_of({d.if_statement, d.for_statement, d.while_statement, d.do_statement,
                                      d.switch_statement, d.conditional_expression});
  d.parameter_kinds = engine::kinds_of({d.parameter_declaration, d.variadic_parameter});
  return d;
}

const Dialect& build() {
  static const Dialect dialect = make(config::builtin(config::Chain::C), role_cfg());
  return dialect;
}

}  // namespace plugins::c::dialect

template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view, const plugins::c::Dialect&);
template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(std::string_view,
                                                                                    const plugins::c::Dialect&);
