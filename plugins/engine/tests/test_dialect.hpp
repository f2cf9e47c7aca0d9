// A small dialect over the JavaScript grammar, with tables written here, for
// testing the engine's walks apart from any shipped language table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plugins/engine/builder.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::engine::testing {

// A dialect over the JavaScript grammar whose member functions answer from six kind ids that
// test_dialect() resolves after building the base.
struct TestDialect : FieldNamedDialect {
  // Each id stays default-constructed until test_dialect() fills it, and the Kinds test in
  // walks_test shows that an unresolved id matches nothing.
  KindId function_declaration;
  KindId arrow_function;
  KindId if_statement;
  KindId binary_expression;
  KindId amp_amp;
  KindId pipe_pipe;

  // Only function declarations are units here; ArrowDialect in units_test adds arrows.
  bool is_unit(TSSymbol kind) const { return function_declaration.matches(kind); }
  // "nested" when the unit lies inside another function declaration, seen
  // through the whole tree's ancestors.
  std::string_view fn_kind(const Path& path) const {
    return has_ancestor_of_kind(path, function_declaration) ? "nested" : "fn";
  }
  FnClass fn_or_closure(const Path& path) const {
    if (function_declaration.matches(path.symbol())) return FnClass::Function;
    if (arrow_function.matches(path.symbol())) return FnClass::Closure;
    return FnClass::Neither;
  }
  // An if adds a nesting level through `tally.nest`. A binary expression scans its && and ||
  // tokens into the tally and keeps the same nesting. An arrow passes through `lambda_step`, and
  // any other node passes the nesting on unchanged.
  CogNesting cog_step(const Path& path, CogNesting in, CogTally& tally) const {
    const TSSymbol kind = path.symbol();
    if (if_statement.matches(kind)) return tally.nest(in);
    if (binary_expression.matches(kind)) {
      boolean_scan(path, tally, [&](TSSymbol op) { return amp_amp.matches(op) || pipe_pipe.matches(op); });
      return in;
    }
    if (arrow_function.matches(kind)) return lambda_step(in);
    return in;
  }
};

// These two helpers build NameSets from either named kinds or anonymous tokens, one list each.
inline config::NameSet named(std::initializer_list<const char*> names) {
  config::NameSet set;
  for (const char* n : names) set.named.emplace_back(n);
  return set;
}
inline config::NameSet anon(std::initializer_list<const char*> names) {
  config::NameSet set;
  for (const char* n : names) set.anon.emplace_back(n);
  return set;
}

// The dialect is built once on the first call and kept as a function-local static, so every caller
// shares the same tables.
inline const TestDialect& test_dialect() {
  static const TestDialect dialect = [] {
    config::RoleCfg cfg;
    cfg.roles.space_kinds = named({"function_declaration", "arrow_function"});
    cfg.roles.branch_kinds = named({"if_statement"});
    // The branch kinds add the anonymous `&&` and `||` tokens to the named if_statement.
    cfg.roles.branch_kinds.anon = {"&&", "||"};
    cfg.roles.exit_kinds = named({"return_statement"});
    cfg.roles.non_arg_kinds = anon({"(", ")", ","});
    // These entries bind the role names amp_amp and pipe_pipe to the operator tokens, so
    // `roles.one` can resolve them below.
    cfg.roles.one["amp_amp"] = config::OneEntry{"&&", false};
    cfg.roles.one["pipe_pipe"] = config::OneEntry{"||", false};
    cfg.halstead.operators = anon({"=", "+", ";", "(", ")", "{", "}", ".", "if", "return", "function", "||", "&&"});
    cfg.halstead.operands = named({"identifier", "number", "string", "property_identifier", "member_expression"});
    cfg.loc.noop_kinds = named({"program", "statement_block"});
    cfg.loc.comment_kinds = named({"comment"});
    cfg.loc.statement_kinds = named({"expression_statement", "return_statement", "if_statement"});
    // A template's text pieces, not JSX text: only listed kinds hide rows.
    cfg.loc.token_kinds = named({"comment", "string", "string_fragment"});

    // The kind fields can only be resolved from `d.roles` after `dialect_over` has built it, so
    // these assignments must follow that call.
    auto d = dialect_over<TestDialect>(grammars::by_name("javascript"), cfg);
    d.function_declaration = d.roles.one("function_declaration");
    d.arrow_function = d.roles.one("arrow_function");
    d.if_statement = d.roles.one("if_statement");
    d.binary_expression = d.roles.one("binary_expression");
    d.amp_amp = d.roles.one("amp_amp");
    d.pipe_pipe = d.roles.one("pipe_pipe");
    return d;
  }();
  return dialect;
}

}  // namespace plugins::engine::testing
