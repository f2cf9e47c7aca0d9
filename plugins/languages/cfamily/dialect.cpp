/*
 * Implements the naming, argument counting and cognitive steps that the C and C++ dialects share
 * over tree-sitter nodes. Each method compares nodes against the kind ids and declarator field
 * that `read_shared` fills in. The engine calls `cog_step` once per node, passing the nesting
 * level down to the node's children.
 */
#include "plugins/languages/cfamily/dialect.hpp"

namespace plugins::cfamily {

std::optional<TSNode> Dialect::fn_name(const engine::Path& path) const {
  const auto declarator = engine::field_child(path.node(), declarator_field.id);
  // A definition without a `declarator` field has no name.
  if (!declarator) return std::nullopt;
  // The search runs through wrappers: in `static int *twice(...)` the declarator is a pointer
  // declarator whose descendant function declarator has `twice` as its own declarator.
  const auto function = engine::find_descendant_of_kind(path.scratch(*declarator), *declarator, function_declarator);
  if (!function) return std::nullopt;
  return engine::field_child(*function, declarator_field.id);
}

std::uint32_t Dialect::args(const engine::Path& path) const {
  // With no `declarator` field, the search starts at the definition itself.
  const TSNode start = engine::field_child(path.node(), declarator_field.id).value_or(path.node());
  const auto list = engine::find_descendant_of_kind(path.scratch(start), start, parameter_list);
  // No parameter list means zero arguments.
  if (!list) return 0;
  std::uint32_t count = 0;
  engine::any_child(path, *list, [&](TSNode, TSSymbol kind) {
    if (parameter_kinds.contains(kind)) ++count;
    // Returning false keeps the scan going, so every child is checked.
    return false;
  });
  return count;
}

engine::CogNesting Dialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                     engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  // A nesting structure increases the tally and hands a deeper level to its children.
  if (nesting_kinds.contains(kind)) return tally.nest(in);
  if (else_clause.matches(kind)) {
    // `else if`: the inner `if` counts itself.
    if (!engine::has_child_of_kind(path, path.node(), if_statement)) tally.plain();
    return in;
  }
  if (binary_expression.contains(kind)) {
    // Only `&&` and `||` operators take part in the boolean run scan.
    engine::boolean_scan(path, tally, [&](TSSymbol op) { return amp_amp.matches(op) || pipe_pipe.matches(op); });
  }
  return in;
}

void read_shared(Dialect& d, const toml::table& table) {
  d.declarator_field = engine::read_field(d.language, table, "declarator", "[fields].declarator");

  const config::Roles& r = d.roles;
  d.function_definition = r.one("function_definition");
  d.function_declarator = r.one("function_declarator");
  d.if_statement = r.one("if_statement");
  d.else_clause = r.one("else_clause");
  // A group, because the name can map to more than one grammar symbol.
  d.binary_expression = r.group("binary_expression");
  d.parameter_list = r.one("parameter_list");
  d.amp_amp = r.one("amp_amp");
  d.pipe_pipe = r.one("pipe_pipe");
}

}  // namespace plugins::cfamily
