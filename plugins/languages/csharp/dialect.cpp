/*
 * Builds the C# dialect. make reads the [units] settings, resolves each role name to a node-kind
 * id, and sorts those kinds into functions, closures and nesting kinds. build obtains the dialect
 * from builtin_dialect, passing make and the role tables from role_cfg. args replaces the base
 * parameter count for lambdas with a bare parameter.
 */
#include "plugins/languages/csharp/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::csharp {

std::uint32_t Dialect::args(const engine::Path& path) const {
  const auto parameters = engine::field_child(path.node(), parameters_field);
  // A named parameters node with no children is the lone implicit parameter, as in `x => x`, and
  // counts as one. A parenthesised list, even `()`, has its parenthesis tokens as children and
  // goes to the base count.
  if (parameters && ts_node_child_count(*parameters) == 0 && ts_node_is_named(*parameters)) return 1;
  return FieldNamedDialect::args(path);
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::CSharp>("csharp/config.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("c_sharp"), roles);
  shared::read_else_by_field(d, table, "[units].method", "[units].default");

  const config::Roles& r = d.roles;
  // Each role name is resolved to a kind id once here. fn_kind and the kind sets below match node
  // symbols against these ids.
  d.method_declaration = r.one("method_declaration");
  d.constructor_declaration = r.one("constructor_declaration");
  d.local_function_statement = r.one("local_function_statement");
  d.lambda_expression = r.one("lambda_expression");
  d.anonymous_method_expression = r.one("anonymous_method_expression");
  d.for_statement = r.one("for_statement");
  d.foreach_statement = r.one("foreach_statement");
  d.while_statement = r.one("while_statement");
  d.do_statement = r.one("do_statement");
  d.switch_statement = r.one("switch_statement");
  d.conditional_expression = r.one("conditional_expression");
  d.catch_clause = r.one("catch_clause");

  // Local functions are units like methods and constructors; fn_kind later gives them the fallback
  // kind. if_statement is not set in make.
  shared::set_kinds(d, {.functions = {d.method_declaration, d.constructor_declaration, d.local_function_statement},
                        .closures = {d.lambda_expression, d.anonymous_method_expression},
                        .nesting = {d.if_statement, d.for_statement, d.foreach_statement, d.while_statement,
                                    d.do_statement, d.switch_statement, d.conditional_expression, d.catch_clause},
                        .run_ends = {}});
  return d;
}

// make is given role_cfg's tables, and every caller shares the returned reference.
const Dialect& build() { return engine::builtin_dialect<config::Chain::CSharp, make, role_cfg>(); }

}  // namespace dialect
}  // namespace plugins::csharp

VORLIX_ENGINE_WALKS(plugins::csharp::Dialect);
