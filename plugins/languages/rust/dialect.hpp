// The Rust dialect of the measuring engine: the tree-sitter Rust grammar with
// the Rust node-kind tables. A `fn` is a unit: of the [units] `method` kind
// when an `impl` or `trait` encloses it before any other `fn`, else of the
// `default` kind. A closure is a closure, not a unit. A function with a
// declared return type has one more exit; `||`, `/` and `!` count as
// operators only where they are operators, not in closure heads or doc
// comment markers.
//
//   auto metrics = engine::file_metrics(bytes, rust::dialect::build());
#pragma once

#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::rust {

struct Dialect : engine::Dialect {
  using KindId = config::KindId;

  std::string method_kind;
  std::string default_kind;

  KindId function_item;
  KindId closure_expression;
  KindId impl_item;
  KindId trait_item;
  KindId else_clause;
  KindId binary_expression;
  KindId unary_expression;
  KindId break_expression;
  KindId continue_expression;
  KindId label;
  KindId if_expression;
  KindId amp_amp;
  KindId pipe_pipe;

  // Specials of the Halstead and line hooks.
  KindId special_pipe_pipe;
  KindId special_slash;
  KindId special_bang;
  KindId special_binary_expression;
  KindId inner_doc_comment_marker;
  KindId line_comment;
  KindId doc_comment;

  std::string return_type_field_name;  // [fields].return_type
  TSFieldId return_type_field = 0;
  TSFieldId name_field = 0;
  TSFieldId parameters_field = 0;

  bool is_unit(TSSymbol kind) const { return function_item.matches(kind); }
  std::string_view fn_kind(const engine::Path& path) const;
  std::optional<TSNode> fn_name(const engine::Path& path) const {
    return engine::field_child(path.node(), name_field);
  }
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (function_item.matches(kind)) return engine::FnClass::Function;
    if (closure_expression.matches(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  std::uint32_t args(const engine::Path& path) const {
    return engine::count_params(path, parameters_field, roles.non_arg_kinds);
  }
  // A function with a declared return type exits with a value.
  std::uint32_t extra_exits(const engine::Path& path) const {
    return function_item.matches(path.symbol()) && engine::field_child(path.node(), return_type_field) ? 1 : 0;
  }
  // Comments: a doc line comment includes its line break, so it ends on the
  // next row; it counts as the one line it stands on.
  bool loc_node(const engine::Path& path, engine::LineState& lines) const;
  engine::HalClass hal_classify(const engine::Path& path) const;
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

namespace dialect {

// The Rust role tables, decoded once. Stops the program with "rust.toml
// [roles]/[halstead]/[loc] parse" when they do not decode.
const config::RoleCfg& role_cfg();

// The Rust dialect built from a merged Rust table and its role tables. Stops
// the program with "[units] key" when `method` or `default` is missing, and
// with "rust/config.toml [fields] is missing `return_type`".
Dialect make(const toml::table& table, const config::RoleCfg& roles);

// The Rust dialect of the built-in configuration, built once per process.
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::rust

extern template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view,
                                                                             const plugins::rust::Dialect&);
extern template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(
    std::string_view, const plugins::rust::Dialect&);
