// The C++ dialect of the measuring engine: the C++ grammar with the C-family
// and C++ node-kind tables. A function definition is a unit: of the [units]
// `method` kind when the nearest enclosing class or struct comes before any
// enclosing function definition, else of the `default` kind. A lambda is a
// closure, not a unit.
//
//   auto metrics = engine::file_metrics(bytes, cpp::dialect::build());
#pragma once

#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/languages/cfamily/dialect.hpp"

namespace plugins::cpp {

struct Dialect : cfamily::Dialect {
  using KindId = config::KindId;

  KindId lambda_expression;
  KindId class_specifier;
  KindId struct_specifier;
  KindId for_statement;
  KindId for_range_loop;
  KindId while_statement;
  KindId do_statement;
  KindId switch_statement;
  KindId conditional_expression;
  KindId catch_clause;
  KindId parameter_declaration;
  KindId optional_parameter_declaration;
  KindId variadic_parameter_declaration;

  std::string_view fn_kind(const engine::Path& path) const;
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (function_definition.matches(kind)) return engine::FnClass::Function;
    if (lambda_expression.matches(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const {
    if (lambda_expression.matches(path.symbol())) return engine::lambda_step(in);
    return cfamily::Dialect::cog_step(path, in, tally);
  }
};

// The once-built role tables (C-family and C++ layers over the base) and
// dialect (see engine/builder.hpp). They stop the program with "cfamily ⊕
// cpp/config.toml [roles]/[halstead]/[loc] parse", "[units].method",
// "[units].default" or "[fields].declarator".
namespace dialect {
const config::RoleCfg& role_cfg();
Dialect make(const toml::table& table, const config::RoleCfg& roles);
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::cpp

VORLIX_ENGINE_EXTERN_WALKS(plugins::cpp::Dialect);
