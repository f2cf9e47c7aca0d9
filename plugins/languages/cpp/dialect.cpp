/*
 * Builds the C++ dialect over the C++ grammar. role_cfg returns the built-in role tables for the
 * Cpp chain, and make fills the dialect from a TOML table: the unit kind names, the shared
 * C-family settings, then each C++ node kind resolved by its role name. build returns the dialect
 * built by make over those tables. fn_kind decides whether a function definition is a method by
 * walking its ancestors.
 */
#include "plugins/languages/cpp/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::cpp {

// The walk starts at the parent and stops when ancestor returns null. A class or struct met first
// gives the method kind; an enclosing function definition met first gives the fallback. So m in a
// struct Local inside outer is a method, while a member of a union gets the fallback.
std::string_view Dialect::fn_kind(const engine::Path& path) const {
  for (std::size_t up = 1; const engine::Frame* frame = path.ancestor(up); ++up) {
    if (class_specifier.matches(frame->symbol) || struct_specifier.matches(frame->symbol)) return unit_kinds.method;
    if (function_definition.matches(frame->symbol)) break;
  }
  return unit_kinds.fallback;
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::Cpp>("cfamily ⊕ cpp/config.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("cpp"), roles);
  d.unit_kinds = engine::read_unit_kinds(table, "[units].method", "[units].default");
  cfamily::read_shared(d, table);

  const config::Roles& r = d.roles;
  d.lambda_expression = r.one("lambda_expression");
  d.class_specifier = r.one("class_specifier");
  d.struct_specifier = r.one("struct_specifier");
  d.for_statement = r.one("for_statement");
  d.for_range_loop = r.one("for_range_loop");
  d.while_statement = r.one("while_statement");
  d.do_statement = r.one("do_statement");
  d.switch_statement = r.one("switch_statement");
  d.conditional_expression = r.one("conditional_expression");
  d.catch_clause = r.one("catch_clause");
  d.parameter_declaration = r.one("parameter_declaration");
  d.optional_parameter_declaration = r.one("optional_parameter_declaration");
  d.variadic_parameter_declaration = r.one("variadic_parameter_declaration");

  // if_statement is not resolved here: it comes from the C-family part. These kind sets read the
  // fields above, so they must be built after them.
  d.nesting_kinds =
      engine::kinds_of({d.if_statement, d.for_statement, d.for_range_loop, d.while_statement, d.do_statement,
                        d.switch_statement, d.conditional_expression, d.catch_clause});
  // A parameter with a default value and a parameter pack both count as parameters alongside plain
  // declarations.
  d.parameter_kinds = engine::kinds_of(
      {d.parameter_declaration, d.optional_parameter_declaration, d.variadic_parameter_declaration});
  return d;
}

const Dialect& build() { return engine::builtin_dialect<config::Chain::Cpp, make, role_cfg>(); }

}  // namespace dialect
}  // namespace plugins::cpp

// This pairs with VORLIX_ENGINE_EXTERN_WALKS in the header for the same Dialect type.
VORLIX_ENGINE_WALKS(plugins::cpp::Dialect);
