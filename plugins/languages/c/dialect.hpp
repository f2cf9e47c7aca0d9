// The C dialect of the measuring engine: the C grammar with the C-family and
// C node-kind tables. Every function definition is a unit of the [units]
// `default` kind; there are no closures.
//
//   auto metrics = engine::file_metrics(bytes, c::dialect::build());
#pragma once

#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/languages/cfamily/dialect.hpp"

namespace plugins::c {

struct Dialect : cfamily::Dialect {
  using KindId = config::KindId;

  KindId for_statement;
  KindId while_statement;
  KindId do_statement;
  KindId switch_statement;
  KindId conditional_expression;
  KindId parameter_declaration;
  KindId variadic_parameter;

  std::string_view fn_kind(const engine::Path&) const { return default_kind; }
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    return function_definition.matches(path.symbol()) ? engine::FnClass::Function : engine::FnClass::Neither;
  }
};

namespace dialect {

// The C role tables (C-family and C layers over the base), decoded once.
// Stops the program with "cfamily ⊕ c/config.toml [roles]/[halstead]/[loc]
// parse" when they do not decode.
const config::RoleCfg& role_cfg();

// The C dialect built from a merged C table and its role tables. Stops the
// program with "[units].default" or "[fields].declarator" when that key is
// missing.
Dialect make(const toml::table& table, const config::RoleCfg& roles);

// The C dialect of the built-in configuration, built once per process.
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::c

extern template std::optional<api::AstMetrics> plugins::engine::file_metrics(std::string_view,
                                                                             const plugins::c::Dialect&);
extern template std::vector<plugins::engine::FunctionUnit> plugins::engine::function_units(
    std::string_view, const plugins::c::Dialect&);
