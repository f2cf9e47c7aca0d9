// The node-kind tables of a language configuration, [roles], [halstead] and
// [loc], as records of kind names: which grammar node kinds fill which role of
// the measuring engine. roles.hpp turns them into kind ids of one grammar.
//
//   [roles]
//   branch_kinds.named = ["if_statement"]            # a NameSet
//   branch_kinds.anon = ["&&", "||"]
//   [roles.one]
//   amp_amp = { kind = "&&", named = false }         # a OneEntry
//   [roles.group]
//   binary_expression.named = ["binary_expression"]  # a NameSet by key
//
// `named` lists name named grammar symbols; `anon` lists name the others
// (anonymous tokens, and hidden and supertype symbols). A one-entry that omits
// `named` takes `[defaults].one_named` of the common base (true as shipped).
// Keys the records do not know are passed over, so a misspelt role stays empty.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace plugins::config {

struct NameSet {
  std::vector<std::string> named;
  std::vector<std::string> anon;

  friend bool operator==(const NameSet&, const NameSet&) = default;
};

struct OneEntry {
  std::string kind;   // required
  bool named = true;  // `default_one_named()` when omitted

  friend bool operator==(const OneEntry&, const OneEntry&) = default;
};

using OneEntries = std::map<std::string, OneEntry>;
using NameSets = std::map<std::string, NameSet>;

// [roles]; every field may be absent. cog_if, cog_else, unary, binary and
// and_or are read by no walk and set by no shipped layer.
struct RolesCfg {
  NameSet space_kinds;          // open a function space
  NameSet closure_space_kinds;  // closure spaces: cognitive boundaries, not counted as spaces
  NameSet branch_kinds;         // decision points
  NameSet exit_kinds;           // value-returning exits
  NameSet non_arg_kinds;        // children of a parameter list that are not arguments
  NameSet cog_if;
  NameSet cog_nest;  // raise the cognitive nesting
  NameSet cog_else;
  NameSet unary;
  NameSet binary;
  NameSet and_or;
  OneEntries one;  // [roles.one]: singletons taken by key
  NameSets group;  // [roles.group]: kind-id sets taken by key

  friend bool operator==(const RolesCfg&, const RolesCfg&) = default;
};

// [halstead]
struct HalsteadCfg {
  NameSet operators;
  NameSet operands;
  OneEntries special;  // [halstead.special]: singletons of the Halstead hook

  friend bool operator==(const HalsteadCfg&, const HalsteadCfg&) = default;
};

// [loc]
struct LocCfg {
  NameSet noop_kinds;  // passed over by the line walk
  NameSet comment_kinds;
  NameSet statement_kinds;  // counted as logical lines
  // The tokens, as the language's own lexer reads them, that a line feed can
  // fall inside: strings (or the pieces of a template's text between its
  // substitutions), character literals, comments. A row of white space alone
  // that their text covers is no blank line. A grammar's leaves of line feeds
  // or white space are never listed.
  NameSet token_kinds;
  OneEntries special;  // [loc.special]: singletons of the line hook

  friend bool operator==(const LocCfg&, const LocCfg&) = default;
};

// A language's three tables; each of them is required.
struct RoleCfg {
  RolesCfg roles;
  HalsteadCfg halstead;
  LocCfg loc;

  // Decodes the three tables of a language's merged table; every other key
  // is passed over. A missing table fails with "missing field `roles`" (and
  // so on), a value of the wrong kind with "invalid type: …, expected struct
  // NameSet" (or the record concerned), with the key path. Dialect builders
  // stop the program with their own message on failure: the tables are
  // compiled in.
  static error::Result<RoleCfg> from_toml(const toml::table& table);

  friend bool operator==(const RoleCfg&, const RoleCfg&) = default;
};

}  // namespace plugins::config
