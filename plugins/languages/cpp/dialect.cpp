#include "plugins/languages/cpp/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::cpp {

std::string_view Dialect::fn_kind(const engine::Path& path) const {
  for (std::size_t up = 1; const engine::Frame* frame = path.ancestor(up); ++up) {
    if (class_specifier.matches(frame->symbol) || struct_specifier.matches(frame->symbol)) return method_kind;
    if (function_definition.matches(frame->symbol)) break;
  }
  return default_kind;
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  static const config::RoleCfg cfg = engine::decode_role_cfg(
      config::builtin(config::Chain::Cpp), "cfamily ⊕ cpp/config.toml [roles]/[halstead]/[loc] parse");
  return cfg;
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  Dialect d;
  d.language = grammars::by_name("cpp");
  d.roles = config::Roles::resolve(d.language, roles);
  const auto units = config::units(table);
  d.method_kind = engine::require(units, "method", "[units].method");
  d.default_kind = engine::require(units, "default", "[units].default");
  d.declarator_field_name =
      engine::require(engine::string_entries(table, "fields"), "declarator", "[fields].declarator");
  d.declarator_field = engine::field_id(d.language, d.declarator_field_name);

  const config::Roles& r = d.roles;
  d.function_definition = r.one("function_definition");
  d.function_declarator = r.one("function_declarator");
  d.lambda_expression = r.one("lambda_expression");
  d.class_specifier = r.one("class_specifier");
  d.struct_specifier = r.one("struct_specifier");
  d.if_statement = r.one("if_statement");
  d.for_statement = r.one("for_statement");
  d.for_range_loop = r.one("for_range_loop");
  d.while_statement = r.one("while_statement");
  d.do_statement = r.one("do_statement");
  d.switch_statement = r.one("switch_statement");
  d.conditional_expression = r.one("conditional_expression");
  d.catch_clause = r.one("catch_clause");
  d.else_clause = r.one("else_clause");
  d.binary_expression = r.group("binary_expression");
  d.parameter_list = r.one("parameter_list");
  d.parameter_declaration = r.one("parameter_declaration");
  d.optional_parameter_declaration = r.one("optional_parameter_declaration");
  d.variadic_parameter_declaration = r.one("variadic_parameter_declaration");
  d.amp_amp = r.one("amp_amp");
  d.pipe_pipe = r.one("pipe_pipe");

  d.nesting_kinds =
      engine::kinds_of({d.if_statement, d.for_statement, d.for_range_loop, d.while_statement, d.do_statement,
                        d.switch_statement, d.conditional_expression, d.catch_clause});
  d.parameter_kinds = engine::kinds_of(
      {d.parameter_declaration, d.optional_parameter_declaration, d.variadic_parameter_declaration});
  return d;
}

const Dialect& build() {
  static const Dialect dialect = make(config::builtin(config::Chain::Cpp), role_cfg());
  return dialect;
}

}  // namespace dialect
}  // namespace plugins::cpp

template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view, const plugins::cpp::Dialect&);
template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(std::string_view,
                                                                                    const plugins::cpp::Dialect&);
