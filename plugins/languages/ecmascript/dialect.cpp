/*
 * Supplies the ECMAScript answers the measuring engine asks for while walking a syntax tree: each
 * unit's kind string, its function-or-closure class, its argument count and its
 * cognitive-complexity step. Facts about ancestors travel down the walk as bits, set by carry and
 * read back through inherited, so classifying a function never climbs the path. build resolves
 * every role and group against one grammar, and each per-grammar dialect is built once on first
 * use.
 */
#include "plugins/languages/ecmascript/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::ecmascript {

// Methods are tested before arrows and generators; any other unit, such as a function declaration
// or expression, takes the default string.
std::string_view Dialect::fn_kind(const engine::Path& path) const {
  const TSSymbol kind = path.symbol();
  if (method_definition.matches(kind)) return method_kind;
  if (arrow_function.matches(kind)) return arrow_kind;
  if (generator_function.matches(kind) || generator_function_declaration.matches(kind)) return generator_kind;
  return default_kind;
}

bool Dialect::is_else_if(const engine::Path& path, std::size_t up) const {
  const engine::Frame* node = path.ancestor(up);
  const engine::Frame* parent = path.ancestor(up + 1);
  // Both the node and its parent must exist, so the root or a too-short path is never an `else
  // if`.
  if (node == nullptr || parent == nullptr || !if_statement.contains(node->symbol)) return false;
  // With the flag set, `else if (b)` gives an if_statement under an else_clause, which matches;
  // clear, only an if_statement directly under an if_statement does.
  const KindSet& parents = else_if_via_else_clause ? else_clause : if_statement;
  return parents.contains(parent->symbol);
}

std::uint32_t Dialect::carry(const engine::Path& path) const {
  const TSSymbol kind = path.symbol();
  const std::uint32_t above = inherited(path);
  // Per bit: a stop kind clears it, an assign-ancestor kind sets it unless the node is itself an
  // `else if`, any other kind passes the parent's bit on. E.g. parent bits 3 under a func_stop
  // kind in neither arrow group give 2.
  const auto assigned = [&](const KindSet& ancestors, const KindSet& stop, std::uint32_t bit) -> std::uint32_t {
    if (stop.contains(kind)) return 0;
    if (ancestors.contains(kind) && !is_else_if(path, 0)) return bit;
    return above & bit;
  };
  // The declaration bit is set by a function declaration and otherwise inherited, never cleared.
  return assigned(func_assign_anc, func_stop, kFuncAssigned) | assigned(arrow_assign_anc, arrow_stop, kArrowAssigned) |
         (function_declaration.matches(kind) ? kInFunctionDeclaration : above & kInFunctionDeclaration);
}

bool Dialect::expression_is_function(const engine::Path& path) const {
  // An identifier child, as in `function f() {}`, makes it a function even when nothing assigns
  // it.
  return (inherited(path) & kFuncAssigned) != 0 || engine::has_child_in(path, path.node(), identifier);
}

bool Dialect::arrow_is_function(const engine::Path& path) const {
  if ((inherited(path) & kArrowAssigned) != 0) return true;
  const engine::Frame* parent = path.parent();
  // Besides the carried bit, a property_identifier among the parent's children makes the arrow a
  // function.
  return parent != nullptr && engine::has_child_in(path, parent->node, property_identifier);
}

engine::FnClass Dialect::fn_or_closure(const engine::Path& path) const {
  const TSSymbol kind = path.symbol();
  // Kinds outside the six units are neither; declarations and methods are always functions.
  if (!units.contains(kind)) return engine::FnClass::Neither;
  if (function_declaration.matches(kind) || method_definition.matches(kind)) return engine::FnClass::Function;
  if (function_expression.matches(kind)) {
    return expression_is_function(path) ? engine::FnClass::Function : engine::FnClass::Closure;
  }
  if (arrow_function.matches(kind)) {
    return arrow_is_function(path) ? engine::FnClass::Function : engine::FnClass::Closure;
  }
  return engine::FnClass::Closure;  // generators
}

std::uint32_t Dialect::args(const engine::Path& path) const {
  // An arrow function with one unparenthesised parameter holds it in the
  // field `parameter`, not in a parameter list: one argument.
  if (!engine::field_child(path.node(), parameters_field) && engine::field_child(path.node(), parameter_field)) {
    return 1;
  }
  return FieldNamedDialect::args(path);
}

engine::CogNesting Dialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                     engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  // An `else if` does not nest again: it stays at the depth of the chain's first if.
  if (if_statement.contains(kind)) return is_else_if(path, 0) ? in : tally.nest(in);
  if (roles.cog_nest.contains(kind)) return tally.nest(in);
  if (kw_else.contains(kind)) {
    tally.plain();
    return in;
  }
  // Expression statements reset the tally's run and unary expressions mark it; neither changes the
  // nesting.
  if (expression_statement.contains(kind)) {
    tally.reset_run();
    return in;
  }
  if (unary_expression.contains(kind)) {
    tally.mark_run(kind);
    return in;
  }
  if (binary_expression.contains(kind)) {
    // Only `&&` and `||` operators take part in the scan of a binary expression.
    engine::boolean_scan(path, tally, [&](TSSymbol op) { return amp_amp.contains(op) || pipe_pipe.contains(op); });
    return in;
  }
  if (function_declaration.matches(kind)) {
    // The nesting restarts, keeping the incoming depth plus one when an ancestor is a function
    // declaration: in.depth 2 there gives depth 3.
    const bool nested = (inherited(path) & kInFunctionDeclaration) != 0;
    return engine::CogNesting{0, in.depth + (nested ? 1U : 0U), 0};
  }
  if (arrow_function.matches(kind)) return engine::lambda_step(in);
  return in;
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::ECMAScript>("ecmascript/config.toml [roles]/[halstead]/[loc] parse");
}

const std::map<std::string, std::string>& units() {
  // Read from the built-in ECMAScript layer and kept for the life of the process.
  static const std::map<std::string, std::string> table = config::units(config::builtin(config::Chain::ECMAScript));
  return table;
}

Dialect build(const TSLanguage* grammar, bool else_if_via_else_clause) {
  auto d = engine::dialect_over<Dialect>(grammar, role_cfg());
  d.method_kind = engine::require(units(), "method", "[units] key");
  d.arrow_kind = engine::require(units(), "arrow", "[units] key");
  d.generator_kind = engine::require(units(), "generator", "[units] key");
  d.default_kind = engine::require(units(), "default", "[units] key");

  const config::Roles& r = d.roles;
  // one resolves a role to a single kind id and group to a set; units is made from the six ids
  // below, so it follows what they resolve to.
  d.function_declaration = r.one("function_declaration");
  d.method_definition = r.one("method_definition");
  d.function_expression = r.one("function_expression");
  d.arrow_function = r.one("arrow_function");
  d.generator_function = r.one("generator_function");
  d.generator_function_declaration = r.one("generator_function_declaration");

  d.func_assign_anc = r.group("func_assign_anc");
  d.func_stop = r.group("func_stop");
  d.arrow_assign_anc = r.group("arrow_assign_anc");
  d.arrow_stop = r.group("arrow_stop");
  d.identifier = r.group("identifier");
  d.property_identifier = r.group("property_identifier");
  d.if_statement = r.group("if_statement");
  d.else_clause = r.group("else_clause");
  d.expression_statement = r.group("expression_statement");
  d.unary_expression = r.group("unary_expression");
  d.binary_expression = r.group("binary_expression");
  d.amp_amp = r.group("amp_amp");
  d.pipe_pipe = r.group("pipe_pipe");
  d.kw_else = r.group("kw_else");

  d.else_if_via_else_clause = else_if_via_else_clause;
  d.parameter_field = engine::field_id(grammar, "parameter");
  d.units = engine::kinds_of({d.function_declaration, d.method_definition, d.function_expression, d.arrow_function,
                              d.generator_function, d.generator_function_declaration});
  return d;
}

const Dialect& javascript() {
  // A function-local static is initialised once, even when first called from several threads at
  // once.
  static const Dialect dialect = build(grammars::by_name("javascript"), true);
  return dialect;
}

const Dialect& typescript() {
  static const Dialect dialect = build(grammars::by_name("typescript"), true);
  return dialect;
}

// Differs from the TypeScript dialect only in the grammar its kinds are resolved against.
const Dialect& tsx() {
  static const Dialect dialect = build(grammars::by_name("tsx"), true);
  return dialect;
}

}  // namespace dialect
}  // namespace plugins::ecmascript

VORLIX_ENGINE_WALKS(plugins::ecmascript::Dialect);
