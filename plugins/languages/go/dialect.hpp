// The Go dialect of the measuring engine: the Go grammar with the Go
// node-kind tables. Function declarations are units of the [units]
// `default` kind, method declarations of the `method` kind; a function
// literal is a closure, not a unit.
//
//   auto metrics = engine::file_metrics(bytes, go::dialect::build());
#pragma once

#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/languages/shared/dialect.hpp"

namespace plugins::go {

// `if`, `for`, the two switches and `select` nest; an expression statement
// ends a run of boolean operators.
struct Dialect : shared::ElseByFieldDialect {
  using KindId = config::KindId;

  KindId function_declaration;
  KindId method_declaration;
  KindId func_literal;
  KindId for_statement;
  KindId expression_switch_statement;
  KindId type_switch_statement;
  KindId select_statement;
  KindId expression_statement;

  std::string_view fn_kind(const engine::Path& path) const {
    return method_declaration.matches(path.symbol()) ? unit_kinds.method : unit_kinds.fallback;
  }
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
