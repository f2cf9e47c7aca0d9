/*
 * Supplies the Rust hooks that the measuring engine's walks call per node: the unit kind of a
 * `fn`, comment rows for line counts, Halstead operator classes and cognitive-complexity steps.
 * dialect::make fills the kind ids from the role tables and the return-type field from the
 * configuration table. build hands the resulting Dialect to the engine's walks.
 */
#include "plugins/languages/rust/dialect.hpp"

#include "plugins/config/layers.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::rust {

std::string_view Dialect::fn_kind(const engine::Path& path) const {
  // Walks ancestors from the parent outward until ancestor yields null. The nearest impl or trait
  // makes a method, but an enclosing fn stops the search first, so a fn inside a method body gets
  // the fallback kind.
  for (std::size_t up = 1; const engine::Frame* frame = path.ancestor(up); ++up) {
    if (impl_item.matches(frame->symbol) || trait_item.matches(frame->symbol)) return unit_kinds.method;
    if (function_item.matches(frame->symbol)) break;
  }
  return unit_kinds.fallback;
}

bool Dialect::loc_node(const engine::Path& path, engine::LineState& lines) const {
  const TSSymbol kind = path.symbol();
  // Non-comment kinds return false and leave the line state untouched.
  if (!roles.comment_kinds.contains(kind)) return false;
  const TSNode node = path.node();
  const std::uint32_t s = ts_node_start_point(node).row;
  std::uint32_t e = ts_node_end_point(node).row;
  // Only a comment that runs onto the next row holds a line break; a doc
  // comment on the last line of a file without one ends on its own row.
  if (line_comment.matches(kind) && e > s && engine::has_child_of_kind(path, node, doc_comment)) --e;
  lines.comment(s, e);
  return true;
}

engine::HalClass Dialect::hal_classify(const engine::Path& path) const {
  const TSSymbol kind = path.symbol();
  const engine::Frame* parent = path.parent();
  const auto operand_or_neither = [&] {
    return roles.operands.contains(kind) ? engine::HalClass::Operand : engine::HalClass::Neither;
  };
  // `||` and `/` count as operators only directly under a binary expression; elsewhere, as in a
  // closure head's `||`, the operands table decides between operand and neither.
  if (special_pipe_pipe.matches(kind) || special_slash.matches(kind)) {
    if (parent != nullptr && special_binary_expression.matches(parent->symbol)) return engine::HalClass::Operator;
    return operand_or_neither();
  }
  if (special_bang.matches(kind)) {
    // `!` is an operator everywhere except directly under the inner doc comment marker.
    if (parent == nullptr || !inner_doc_comment_marker.matches(parent->symbol)) return engine::HalClass::Operator;
    return operand_or_neither();
  }
  return engine::Dialect::hal_classify(path);
}

engine::CogNesting Dialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                     engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  if (if_expression.matches(kind)) {
    const engine::Frame* parent = path.parent();
    // In `else if`, the `if` under an else_clause adds nothing and keeps the nesting, because the
    // else_clause itself already counted one plain increment; any other `if` nests.
    if (parent != nullptr && else_clause.matches(parent->symbol)) return in;
    return tally.nest(in);
  }
  if (roles.cog_nest.contains(kind)) return tally.nest(in);
  if (else_clause.matches(kind)) {
    tally.plain();
    return in;
  }
  // An unlabelled break or continue leaves the tally untouched.
  if (break_expression.matches(kind) || continue_expression.matches(kind)) {
    // A labelled break or continue: the label is the second child.
    if (ts_node_child_count(path.node()) > 1 && label.matches(ts_node_symbol(ts_node_child(path.node(), 1)))) {
      tally.plain();
    }
    return in;
  }
  if (unary_expression.matches(kind)) {
    tally.mark_run(kind);
    return in;
  }
  if (binary_expression.matches(kind)) {
    engine::boolean_scan(path, tally, [&](TSSymbol op) { return amp_amp.matches(op) || pipe_pipe.matches(op); });
    return in;
  }
  if (function_item.matches(kind)) {
    // Each fn restarts nesting at zero, and its depth grows by one when any fn encloses it.
    in.nesting = 0;
    if (engine::has_ancestor_of_kind(path, function_item)) ++in.depth;
    return in;
  }
  if (closure_expression.matches(kind)) return engine::lambda_step(in);
  return in;
}

namespace dialect {

const config::RoleCfg& role_cfg() {
  return engine::builtin_role_cfg<config::Chain::Rust>("rust.toml [roles]/[halstead]/[loc] parse");
}

Dialect make(const toml::table& table, const config::RoleCfg& roles) {
  auto d = engine::dialect_over<Dialect>(grammars::by_name("rust"), roles);
  d.unit_kinds = engine::read_unit_kinds(table, "[units] key", "[units] key");

  const config::Roles& r = d.roles;
  d.function_item = r.one("function_item");
  d.closure_expression = r.one("closure_expression");
  d.impl_item = r.one("impl_item");
  d.trait_item = r.one("trait_item");
  d.else_clause = r.one("else_clause");
  d.binary_expression = r.one("binary_expression");
  d.unary_expression = r.one("unary_expression");
  d.break_expression = r.one("break_expression");
  d.continue_expression = r.one("continue_expression");
  d.label = r.one("label");
  d.if_expression = r.one("if_expression");
  d.amp_amp = r.one("amp_amp");
  d.pipe_pipe = r.one("pipe_pipe");

  d.special_pipe_pipe = r.special("pipe_pipe");
  d.special_slash = r.special("slash");
  d.special_bang = r.special("bang");
  d.special_binary_expression = r.special("binary_expression");
  d.inner_doc_comment_marker = r.special("inner_doc_comment_marker");
  d.line_comment = r.special("line_comment");
  d.doc_comment = r.special("doc_comment");

  d.return_type_field =
      engine::read_field(d.language, table, "return_type", "rust/config.toml [fields] is missing `return_type`");
  return d;
}

const Dialect& build() { return engine::builtin_dialect<config::Chain::Rust, make, role_cfg>(); }

}  // namespace dialect
}  // namespace plugins::rust

VORLIX_ENGINE_WALKS(plugins::rust::Dialect);
