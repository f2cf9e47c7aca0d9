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
#include "plugins/engine/builder.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::rust {

struct Dialect : engine::FieldNamedDialect {
  using KindId = config::KindId;

  engine::UnitKinds unit_kinds;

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

  engine::ConfiguredField return_type_field;  // [fields].return_type

  bool is_unit(TSSymbol kind) const { return function_item.matches(kind); }
  std::string_view fn_kind(const engine::Path& path) const;
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (function_item.matches(kind)) return engine::FnClass::Function;
    if (closure_expression.matches(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  // A function with a declared return type exits with a value.
  std::uint32_t extra_exits(const engine::Path& path) const {
    return function_item.matches(path.symbol()) && engine::field_child(path.node(), return_type_field.id) ? 1 : 0;
  }
  // Comments: a doc line comment includes its line break, so it ends on the
  // next row; it counts as the one line it stands on.
  bool loc_node(const engine::Path& path, engine::LineState& lines) const;
  engine::HalClass hal_classify(const engine::Path& path) const;
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

// The once-built role tables and dialect (see engine/builder.hpp). They stop
// the program with "rust.toml [roles]/[halstead]/[loc] parse", "[units] key"
// or "rust/config.toml [fields] is missing `return_type`".
namespace dialect {
const config::RoleCfg& role_cfg();
Dialect make(const toml::table& table, const config::RoleCfg& roles);
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::rust

VORLIX_ENGINE_EXTERN_WALKS(plugins::rust::Dialect);
