// The C# dialect of the measuring engine: the C# grammar with the C# node-kind
// tables. Methods and constructors are units of the [units] `method` kind,
// local functions of the `default` kind; lambdas and anonymous methods are
// closures.
//
//   auto metrics = engine::file_metrics(bytes, csharp::dialect::build());
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/languages/shared/dialect.hpp"

namespace plugins::csharp {

// `if`, the loops, `switch`, the conditional expression and `catch` nest.
struct Dialect : shared::ElseByFieldDialect {
  using KindId = config::KindId;

  KindId method_declaration;
  KindId constructor_declaration;
  KindId local_function_statement;
  KindId lambda_expression;
  KindId anonymous_method_expression;
  KindId for_statement;
  KindId foreach_statement;
  KindId while_statement;
  KindId do_statement;
  KindId switch_statement;
  KindId conditional_expression;
  KindId catch_clause;

  std::string_view fn_kind(const engine::Path& path) const {
    return local_function_statement.matches(path.symbol()) ? unit_kinds.fallback : unit_kinds.method;
  }
  // The parameter list's children that are not punctuation; a lambda's
  // single implicit parameter (`x => x`) stands in the `parameters` field
  // itself, without a list, and is one argument.
  std::uint32_t args(const engine::Path& path) const;
};

// The once-built role tables and dialect (see engine/builder.hpp). They stop
// the program with "csharp/config.toml [roles]/[halstead]/[loc] parse",
// "[units].method", "[units].default" or "[fields].alternative".
namespace dialect {
const config::RoleCfg& role_cfg();
Dialect make(const toml::table& table, const config::RoleCfg& roles);
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::csharp

VORLIX_ENGINE_EXTERN_WALKS(plugins::csharp::Dialect);
