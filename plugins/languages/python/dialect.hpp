// The Python dialect of the measuring engine: the Python grammar with the
// Python node-kind tables. A `def` is a unit: of the [units] `method` kind
// when its nearest enclosing class or def is a class, else of the `default`
// kind. A lambda is a closure. A string that forms a statement by itself (a
// docstring) counts as comment lines and as no operand.
//
//   auto metrics = engine::file_metrics(bytes, python::dialect::build());
#pragma once

#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::python {

struct Dialect : engine::FieldNamedDialect {
  using KindId = config::KindId;

  engine::UnitKinds unit_kinds;

  KindId function_definition;
  KindId class_definition;
  KindId lambda;
  KindId kw_else;
  KindId else_clause;
  KindId for_statement;
  KindId while_statement;
  KindId if_statement;
  KindId conditional_expression;
  KindId elif_clause;
  KindId finally_clause;
  KindId except_clause;
  KindId expression_statement;
  KindId expression_list;
  KindId tuple;
  KindId not_operator;
  KindId boolean_operator;
  KindId kw_and;
  KindId kw_or;

  KindId hal_string;
  KindId hal_expression_statement;
  KindId loc_string;
  KindId loc_expression_statement;

  config::KindSet nesting_kinds;    // if, for, while, conditional expression
  config::KindSet run_ends;         // expression statements, lists and tuples

  bool is_unit(TSSymbol kind) const { return function_definition.matches(kind); }
  std::string_view fn_kind(const engine::Path& path) const;
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (function_definition.matches(kind)) return engine::FnClass::Function;
    if (lambda.matches(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  // The `else` of a `for` or `while` loop is one more branch.
  std::uint32_t extra_branches(const engine::Path& path) const;
  // Strings: a statement of its own counts as comment lines, any other as
  // code on its first row when its parent starts on another row.
  bool loc_node(const engine::Path& path, engine::LineState& lines) const;
  // A string that is a statement by itself is neither operator nor operand.
  engine::HalClass hal_classify(const engine::Path& path) const;
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

// The once-built role tables and dialect (see engine/builder.hpp). They stop
// the program with "python.toml [roles]/[halstead]/[loc] parse" or "[units]
// key".
namespace dialect {
const config::RoleCfg& role_cfg();
Dialect make(const toml::table& table, const config::RoleCfg& roles);
const Dialect& build();

}  // namespace dialect
}  // namespace plugins::python

VORLIX_ENGINE_EXTERN_WALKS(plugins::python::Dialect);
