// What the C# and Go dialects share: units named by the grammar's `name`
// field, with their arguments under its `parameters` field, each of the
// [units] `method` or `default` kind as the language's fn_kind says; and the
// cognitive rules of a language whose `if` statement holds its else branch
// in the [fields] `alternative` field:
//   - a structure of `nesting_kinds` counts one plus the nesting and nests
//     what it holds;
//   - an `else` counts one, unless the alternative it leads to is an
//     `if_statement` (an `else if`: the inner if counts itself);
//   - a kind of `run_ends` ends a run of boolean operators;
//   - the `&&` and `||` children of a `binary_expression` count as runs
//     (engine::boolean_scan);
//   - a closure nests what it holds one closure deeper.
// The language derives its dialect from this record, adds its own kind ids
// and fn_kind, and gives its kinds by role to set_kinds() in its make().
#pragma once

#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "platform/toml/toml.hpp"
#include "plugins/config/kinds.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/dialect.hpp"

namespace plugins::shared {

struct ElseByFieldDialect : engine::FieldNamedDialect {
  engine::UnitKinds unit_kinds;
  engine::ConfiguredField alternative_field;  // [fields].alternative

  config::KindId if_statement;
  config::KindId binary_expression;
  config::KindId kw_else;
  config::KindId amp_amp;
  config::KindId pipe_pipe;

  config::KindSet function_kinds;  // the kinds of the function units
  config::KindSet closure_kinds;   // closures: no units, one closure deeper
  config::KindSet nesting_kinds;   // the structures that nest
  config::KindSet run_ends;        // the kinds that end a run of boolean operators
  // Every kind cog_step acts on: one test passes over all other nodes.
  config::KindSet cognitive_kinds;

  bool is_unit(TSSymbol kind) const { return function_kinds.contains(kind); }
  engine::FnClass fn_or_closure(const engine::Path& path) const {
    const TSSymbol kind = path.symbol();
    if (function_kinds.contains(kind)) return engine::FnClass::Function;
    if (closure_kinds.contains(kind)) return engine::FnClass::Closure;
    return engine::FnClass::Neither;
  }
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

// Reads into a C# or Go dialect being built what the two share: [units]
// `method`, then `default` (stopping the program with `method_stop` or
// `default_stop` when one is missing), [fields] `alternative` (stopping it
// with "[fields].alternative"), and the kind ids above from the dialect's
// resolved role tables.
void read_else_by_field(ElseByFieldDialect& d, const toml::table& table, std::string_view method_stop,
                        std::string_view default_stop);

// The language's kinds by role; a kind the grammar lacks is left out.
struct ElseByFieldKinds {
  std::vector<config::KindId> functions;
  std::vector<config::KindId> closures;
  std::vector<config::KindId> nesting;
  std::vector<config::KindId> run_ends;
};

// Fills the sets of `d` from `kinds` and the kind ids read before.
void set_kinds(ElseByFieldDialect& d, const ElseByFieldKinds& kinds);

}  // namespace plugins::shared
