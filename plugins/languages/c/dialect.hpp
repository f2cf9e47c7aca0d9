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

  std::string_view fn_kind(const engine::Path&) const { return unit_kinds.fallback; }
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    return function_definition.matches(path.symbol()) ? engine::FnClass::Function : engine::FnClass::Neither;
  }
};

// The once-built role tables (C-family and C layers over the base) and
// dialect (see engine/builder.hpp). They stop the program with "cfamily ⊕
// c/config.toml [roles]/[halstead]/[loc] parse", "[units].default" or
// "[fields].declarator".
namespace dialect {
const config::RoleCfg& role_cfg();
Dialect make(const toml::table& table, const config::RoleCfg& roles);
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::c

VORLIX_ENGINE_EXTERN_WALKS(plugins::c::Dialect);
