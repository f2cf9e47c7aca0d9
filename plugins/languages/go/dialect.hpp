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
#include "plugins/engine/builder.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::go {

struct Dialect : engine::FieldNamedDialect {
  using KindId = config::KindId;

  engine::UnitKinds unit_kinds;
  engine::ConfiguredField alternative_field;  // [fields].alternative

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

  config::KindSet nesting_kinds;

  bool is_unit(TSSymbol kind) const {
    return function_declaration.matches(kind) || method_declaration.matches(kind);
  }
  std::string_view fn_kind(const engine::Path& path) const {
    return method_declaration.matches(path.symbol()) ? unit_kinds.method : unit_kinds.fallback;
  }
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (is_unit(kind)) return engine::FnClass::Function;
    if (func_literal.matches(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

// The once-built role tables and dialect (see engine/builder.hpp). They stop
// the program with "go/config.toml [roles]/[halstead]/[loc] parse", "[units]
// key" or "[fields].alternative".
namespace dialect {
const config::RoleCfg& role_cfg();
Dialect make(const toml::table& table, const config::RoleCfg& roles);
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::go

VORLIX_ENGINE_EXTERN_WALKS(plugins::go::Dialect);
