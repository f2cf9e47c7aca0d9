/*
 * Adjusts how the shared engine walks count Python code, through hooks for function kinds, extra
 * branches, lines of code, Halstead classes and cognitive-complexity steps. `make` resolves each
 * grammar role from the built-in Python role config into a symbol matcher and groups some of them
 * into kind sets. `build` returns the dialect made from the built-in tables. Each hook checks
 * those matchers against the current node and its ancestor frames on the walk path.
 */
#include "plugins/languages/python/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::python {

// The climb starts at the nearest ancestor and ends when `ancestor` returns null. A class reached
// before any enclosing def makes a method, so `def f` inside `class C` is a method, while a def
// nested in a method's body stops at that outer def and takes the fallback kind.
std::string_view Dialect::fn_kind(const engine::Path& path) const {
  for (std::size_t up = 1; const engine::Frame* frame = path.ancestor(up); ++up) {
    if (class_definition.matches(frame->symbol)) return unit_kinds.method;
    if (function_definition.matches(frame->symbol)) break;
  }
  return unit_kinds.fallback;
}

// Only the `else` keyword of a for-else or while-else (keyword, then else_clause, then loop) adds
// a branch. An if's else gets nothing here.
std::uint32_t Dialect::extra_branches(const engine::Path& path) const {
  if (!kw_else.matches(path.symbol())) return 0;
  const engine::Frame* parent = path.ancestor(1);
  const engine::Frame* grandparent = path.ancestor(2);
  if (parent == nullptr || grandparent == nullptr || !else_clause.matches(parent->symbol)) return 0;
  return for_statement.matches(grandparent->symbol) || while_statement.matches(grandparent->symbol) ? 1 : 0;
}

// Returning true tells the walk this string is handled. A string that is a whole statement counts
// its rows from start to end as comment lines. Any other string marks its first row as code only
// when that row differs from its parent's start row, for example an argument string placed on its
// own line.
bool Dialect::loc_node(const engine::Path& path, engine::LineState& lines) const {
  if (!loc_string.matches(path.symbol())) return false;
  const engine::Frame* parent = path.parent();
  if (parent == nullptr) return true;
  const std::uint32_t s = ts_node_start_point(path.node()).row;
  if (loc_expression_statement.matches(parent->symbol)) {
    lines.comment(s, ts_node_end_point(path.node()).row);
  } else if (ts_node_start_point(parent->node).row != s) {
    lines.code(s);
  }
  return true;
}

// Only strings the engine's role sets leave unclassified are looked at here. A string that is the
// sole child of an expression statement, a bare string line, stays Neither; every other such
// string is an operand.
engine::HalClass Dialect::hal_classify(const engine::Path& path) const {
  const engine::HalClass by_sets = engine::Dialect::hal_classify(path);
  if (by_sets != engine::HalClass::Neither || !hal_string.matches(path.symbol())) return by_sets;
  const engine::Frame* parent = path.parent();
  if (parent != nullptr && hal_expression_statement.matches(parent->symbol) &&
      ts_node_child_count(parent->node) == 1) {
    return engine::HalClass::Neither;
  }
  return engine::HalClass::Operand;
}

// Loops, ifs and conditional expressions nest. elif, else and finally add a flat increment, and
// elif also ends the current boolean run. except adds its weight at the current nesting plus two,
// then deepens the nesting for its body. A def inside another def raises the depth.
engine::CogNesting Dialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                     engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  if (nesting_kinds.contains(kind)) return tally.nest(in);
  if (elif_clause.matches(kind)) {
    tally.plain();
    tally.reset_run();
    return in;
  }
  if (else_clause.matches(kind) || finally_clause.matches(kind)) {
    tally.plain();
    return in;
  }
  if (except_clause.matches(kind)) {
    tally.add_weight(in);
    tally.score += 2;
    ++in.nesting;
    return in;
  }
  if (run_ends.contains(kind)) {
    tally.reset_run();
    return in;
  }
  if (not_operator.matches(kind)) {
    tally.mark_run(kind);
    return in;
  }
  if (boolean_operator.matches(kind)) {
    engine::boolean_scan(path, tally, [&](TSSymbol op) { return kw_and.matches(op) || kw_or.matches(op); });
    return in;
  }
  if (lambda.matches(kind)) return engine::lambda_step(in);
  if (function_definition.matches(kind) && engine::has_ancestor_of_kind(path, function_definition)) ++in.depth;
  return in;
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::Python>("python.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("python"), roles);
  d.unit_kinds = engine::read_unit_kinds(table, "[units] key", "[units] key");

  const config::Roles& r = d.roles;
  d.function_definition = r.one("function_definition");
  d.class_definition = r.one("class_definition");
  d.lambda = r.one("lambda");
  d.kw_else = r.one("kw_else");
  d.else_clause = r.one("else_clause");
  d.for_statement = r.one("for_statement");
  d.while_statement = r.one("while_statement");
  d.if_statement = r.one("if_statement");
  d.conditional_expression = r.one("conditional_expression");
  d.elif_clause = r.one("elif_clause");
  d.finally_clause = r.one("finally_clause");
  d.except_clause = r.one("except_clause");
  d.expression_statement = r.one("expression_statement");
  d.expression_list = r.one("expression_list");
  d.tuple = r.one("tuple");
  d.not_operator = r.one("not_operator");
  d.boolean_operator = r.one("boolean_operator");
  d.kw_and = r.one("kw_and");
  d.kw_or = r.one("kw_or");

  // These special roles, separate from the plain `expression_statement`, are the ones
  // `hal_classify` and `loc_node` test.
  d.hal_string = r.special("hal_string");
  d.hal_expression_statement = r.special("hal_expression_statement");
  d.loc_string = r.special("loc_string");
  d.loc_expression_statement = r.special("loc_expression_statement");

  // The sets are built last because they copy matchers resolved above; `cog_step` checks
  // `nesting_kinds` before anything else.
  d.nesting_kinds = engine::kinds_of({d.for_statement, d.while_statement, d.if_statement, d.conditional_expression});
  d.run_ends = engine::kinds_of({d.expression_statement, d.expression_list, d.tuple});
  return d;
}

const Dialect& build() { return engine::builtin_dialect<config::Chain::Python, make, role_cfg>(); }

}  // namespace dialect
}  // namespace plugins::python

VORLIX_ENGINE_WALKS(plugins::python::Dialect);
