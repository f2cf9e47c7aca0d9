// The C# dialect of the measuring engine: the C# grammar with the C# node-kind
// tables. Methods and constructors are units of the [units] `method` kind,
// local functions of the `default` kind; lambdas and anonymous methods are
// closures.
//
//   auto metrics = engine::file_metrics(bytes, csharp::dialect::build());
#pragma once

#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::csharp {

struct Dialect : engine::Dialect {
  using KindId = config::KindId;

  std::string method_kind;
  std::string default_kind;
  std::string alternative_field_name;  // [fields].alternative
  TSFieldId alternative_field = 0;

  KindId method_declaration;
  KindId constructor_declaration;
  KindId local_function_statement;
  KindId lambda_expression;
  KindId anonymous_method_expression;
  KindId if_statement;
  KindId for_statement;
  KindId foreach_statement;
  KindId while_statement;
  KindId do_statement;
  KindId switch_statement;
  KindId conditional_expression;
  KindId catch_clause;
  KindId binary_expression;
  KindId kw_else;
  KindId amp_amp;
  KindId pipe_pipe;

  TSFieldId name_field = 0;
  TSFieldId parameters_field = 0;
  config::KindSet nesting_kinds;

  bool is_unit(TSSymbol kind) const {
    return method_declaration.matches(kind) || constructor_declaration.matches(kind) ||
           local_function_statement.matches(kind);
  }
  std::string_view fn_kind(const engine::Path& path) const {
    return local_function_statement.matches(path.symbol()) ? default_kind : method_kind;
  }
  std::optional<TSNode> fn_name(const engine::Path& path) const {
    return engine::field_child(path.node(), name_field);
  }
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (is_unit(kind)) return engine::FnClass::Function;
    if (lambda_expression.matches(kind) || anonymous_method_expression.matches(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  // The parameter list's children that are not punctuation; a lambda's
  // single implicit parameter (`x => x`) stands in the `parameters` field
  // itself, without a list, and is one argument.
  std::uint32_t args(const engine::Path& path) const;
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

namespace dialect {

// The C# role tables, decoded once. Stops the program with
// "csharp/config.toml [roles]/[halstead]/[loc] parse" when they do not decode.
const config::RoleCfg& role_cfg();

// The C# dialect built from a merged C# table and its role tables. Stops the
// program with "[units].method", "[units].default" or "[fields].alternative"
// when that key is missing.
Dialect make(const toml::table& table, const config::RoleCfg& roles);

// The C# dialect of the built-in configuration, built once per process.
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::csharp

extern template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view,
                                                                             const plugins::csharp::Dialect&);
extern template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(
    std::string_view, const plugins::csharp::Dialect&);
