// The Go dialect of the measuring engine: the Go grammar with the Go
// node-kind tables. Function declarations are units of the [units]
// `default` kind, method declarations of the `method` kind; a function
// literal is a closure, not a unit.
//
//   auto metrics = engine::file_metrics(bytes, go::dialect::build());
#pragma once

#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::go {

struct Dialect : engine::Dialect {
  using KindId = config::KindId;

  std::string method_kind;
  std::string default_kind;
  std::string alternative_field_name;  // [fields].alternative
  TSFieldId alternative_field = 0;

  KindId function_declaration;
  KindId method_declaration;
  KindId func_literal;
  KindId if_statement;
  KindId for_statement;
  KindId expression_switch_statement;
  KindId type_switch_statement;
  KindId select_statement;
  KindId expression_statement;
  KindId binary_expression;
  KindId kw_else;
  KindId amp_amp;
  KindId pipe_pipe;

  TSFieldId name_field = 0;
  TSFieldId parameters_field = 0;
  config::KindSet nesting_kinds;

  bool is_unit(TSSymbol kind) const {
    return function_declaration.matches(kind) || method_declaration.matches(kind);
  }
  std::string_view fn_kind(const engine::Path& path) const {
    return method_declaration.matches(path.symbol()) ? method_kind : default_kind;
  }
  std::optional<TSNode> fn_name(const engine::Path& path) const {
    return engine::field_child(path.node(), name_field);
  }
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (is_unit(kind)) return engine::FnClass::Function;
    if (func_literal.matches(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  std::uint32_t args(const engine::Path& path) const {
    return engine::count_params(path, parameters_field, roles.non_arg_kinds);
  }
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

namespace dialect {

// The Go role tables, decoded once. Stops the program with "go/config.toml
// [roles]/[halstead]/[loc] parse" when they do not decode.
const config::RoleCfg& role_cfg();

// The Go dialect built from a merged Go table and its role tables. Stops the
// program with "[units] key" or "[fields].alternative" when a key is missing.
Dialect make(const toml::table& table, const config::RoleCfg& roles);

// The Go dialect of the built-in configuration, built once per process.
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::go

extern template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view,
                                                                             const plugins::go::Dialect&);
extern template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(
    std::string_view, const plugins::go::Dialect&);
