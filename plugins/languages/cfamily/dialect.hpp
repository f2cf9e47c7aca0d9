// What the C and C++ dialects share: every `function_definition` is a unit,
// named through its declarator; arguments are the parameter declarations of
// the first parameter list under the declarator; the cognitive rules of
// conditionals, loops, `else` and boolean runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <tree_sitter/api.h>

#include "platform/toml/toml.hpp"
#include "plugins/config/kinds.hpp"
#include "plugins/engine/builder.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::cfamily {

using config::KindId;
using config::KindSet;

struct Dialect : engine::Dialect {
  engine::UnitKinds unit_kinds;               // C has no methods: it reads only `default`
  engine::ConfiguredField declarator_field;  // [fields].declarator

  KindId function_definition;
  KindId function_declarator;
  KindId if_statement;
  KindId else_clause;
  KindId parameter_list;
  KindId amp_amp;
  KindId pipe_pipe;
  KindSet binary_expression;  // every symbol of that name
  // The language's structures that nest (if, loops, switch, the
  // conditional expression; C++ also catch clauses and range loops).
  KindSet nesting_kinds;
  // The kinds of a parameter list's children that count as arguments.
  KindSet parameter_kinds;

  bool is_unit(TSSymbol kind) const { return function_definition.matches(kind); }

  // The `declarator` field of the definition, the first function declarator
  // in its subtree (through pointer and reference declarators), and that
  // one's own `declarator` field: a plain or a qualified name.
  std::optional<TSNode> fn_name(const engine::Path& path) const;

  // The parameter declarations of the first parameter list under the
  // `declarator` field (or under the node itself when it has none).
  std::uint32_t args(const engine::Path& path) const;

  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;
};

// Reads into a C or C++ dialect being built what the two share: the
// [fields] declarator of the merged table (stops the program with
// "[fields].declarator" when it is missing) and the kind ids above from the
// dialect's resolved role tables.
void read_shared(Dialect& d, const toml::table& table);

}  // namespace plugins::cfamily
