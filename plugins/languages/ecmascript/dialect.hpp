// The ECMAScript dialect of the measuring engine, shared by JavaScript,
// TypeScript and TSX: the ECMAScript node-kind tables resolved against the
// grammar of the file at hand.
//
// Units are function declarations and expressions, methods, arrow functions
// and generators, each tagged with its [units] kind string. A file counts
// itself as a space through its root kind `program`, so it starts from 0.
//
// `else_if_via_else_clause` chooses how an `else if` is recognised: an
// `if_statement` whose parent is an `else_clause` (set) or an
// `if_statement` (clear). The pinned JavaScript, TypeScript and TSX grammars
// all put the `else` branch in an `else_clause`, so with the flag clear no
// `else if` is ever recognised and an if / else if / else scores 5 instead
// of 3. The once-built dialects of the three grammars therefore all set it.
//
//   auto metrics = engine::file_metrics(bytes, ecmascript::dialect::typescript());
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "plugins/config/role_cfg.hpp"
#include "plugins/engine/dialect.hpp"
#include "plugins/engine/engine.hpp"
#include "plugins/engine/nodes.hpp"

namespace plugins::ecmascript {

struct Dialect : engine::FieldNamedDialect {
  using KindId = config::KindId;
  using KindSet = config::KindSet;

  static constexpr std::uint32_t kFileSpaces = 0;

  std::string method_kind;
  std::string arrow_kind;
  std::string generator_kind;
  std::string default_kind;

  KindId function_declaration;
  KindId method_definition;
  KindId function_expression;
  KindId arrow_function;
  KindId generator_function;
  KindId generator_function_declaration;

  KindSet func_assign_anc;
  KindSet func_stop;
  KindSet arrow_assign_anc;
  KindSet arrow_stop;
  KindSet identifier;
  KindSet property_identifier;
  KindSet if_statement;
  KindSet else_clause;
  KindSet expression_statement;
  KindSet unary_expression;
  KindSet binary_expression;
  KindSet amp_amp;
  KindSet pipe_pipe;
  KindSet kw_else;

  bool else_if_via_else_clause = false;

  TSFieldId parameter_field = 0;
  KindSet units;  // the six unit kinds

  bool is_unit(TSSymbol kind) const { return units.contains(kind); }
  std::string_view fn_kind(const engine::Path& path) const;
  engine::FnClass fn_or_closure(const engine::Path& path) const;
  std::uint32_t args(const engine::Path& path) const;
  engine::CogNesting cog_step(const engine::Path& path, engine::CogNesting in, engine::CogTally& tally) const;

  // Whether the ancestor `up` levels above the path's node (0: the node
  // itself) is an `else if`.
  bool is_else_if(const engine::Path& path, std::size_t up) const;

  // The facts a node hands down to its children (`carry`), each answering
  // for the node and its ancestors what a walk up the path would:
  //  - kFuncAssigned: one of them, nearer than any in `func_stop`, is in
  //    `func_assign_anc` (and no `else if`);
  //  - kArrowAssigned: the same for `arrow_assign_anc` and `arrow_stop`;
  //  - kInFunctionDeclaration: one of them is a function declaration.
  // Each bit follows from the node's kind and its parent's bits, so a long
  // chain of nested expressions costs no walk up for every function in it.
  static constexpr std::uint32_t kFuncAssigned = 1;
  static constexpr std::uint32_t kArrowAssigned = 2;
  static constexpr std::uint32_t kInFunctionDeclaration = 4;
  std::uint32_t carry(const engine::Path& path) const;
  // The facts the parent of the path's node handed down.
  static std::uint32_t inherited(const engine::Path& path) {
    const engine::Frame* parent = path.parent();
    return parent == nullptr ? 0 : parent->carried;
  }

  // A function expression that is assigned, stored in a property or named
  // is a function; otherwise a closure.
  bool expression_is_function(const engine::Path& path) const;
  // An arrow function that is assigned or stored under a property name is a
  // function; otherwise a closure.
  bool arrow_is_function(const engine::Path& path) const;
};

namespace dialect {

// The ECMAScript role tables (the ECMAScript layer over the base; the
// JavaScript and TypeScript layers take no part), decoded once. Stops the
// program with "ecmascript/config.toml [roles]/[halstead]/[loc] parse" when
// they do not decode.
const config::RoleCfg& role_cfg();

// The [units] strings of the ECMAScript layer, read once.
const std::map<std::string, std::string>& units();

// A fresh ECMAScript dialect over `grammar` (JavaScript, TypeScript or TSX).
// Stops the program with "[units] key" when one of the four [units] keys is
// missing.
Dialect build(const TSLanguage* grammar, bool else_if_via_else_clause);

// The dialects of the three grammars, built once per process, each with
// `else_if_via_else_clause` set.
const Dialect& javascript();
const Dialect& typescript();
const Dialect& tsx();

}  // namespace dialect
}  // namespace plugins::ecmascript

VORLIX_ENGINE_EXTERN_WALKS(plugins::ecmascript::Dialect);
