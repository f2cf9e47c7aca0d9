// A language's node-kind tables resolved against one tree-sitter grammar.
//
// A name in a list stands for every symbol id of the grammar with that name
// and the wanted namedness (a kind the grammar declares twice, or produces
// through aliases, is in the set under all its ids); a singleton takes the
// lowest such id, or none. Names are resolved once, when a dialect is built;
// the walks only test ids. Symbol ids run from 0 to ts_language_symbol_count
// (alias symbols included); an id is named exactly when its symbol type is
// regular, so hidden and supertype symbols count as not named.
//
// Dialect builders: resolve the language's RoleCfg with `Roles::resolve`,
// take their singletons with `one`, `special` and their sets with `group`, and
// keep the `Roles` beside them. Test a node with `set.contains(symbol)` or
// `id.matches(symbol)`.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "plugins/config/kinds.hpp"
#include "plugins/config/role_cfg.hpp"

namespace plugins::config {

// Every id of the grammar that one of the set's names matches; an empty set,
// without consulting the grammar, when both lists are empty.
KindSet resolve_names(const TSLanguage* grammar, const NameSet& names);

// The lowest id matching the entry's kind and namedness; none when no id does.
KindId resolve_one(const TSLanguage* grammar, const OneEntry& entry);

struct Roles {
  // [roles]
  KindSet space_kinds;
  KindSet closure_space_kinds;
  KindSet branch_kinds;
  KindSet exit_kinds;
  KindSet non_arg_kinds;
  KindSet cog_if;
  KindSet cog_nest;
  KindSet cog_else;
  KindSet unary;
  KindSet binary;
  KindSet and_or;
  // [halstead]
  KindSet operators;
  KindSet operands;
  // [loc]
  KindSet noop_kinds;
  KindSet comment_kinds;
  KindSet statement_kinds;
  KindSet token_kinds;

  // The grammar the tables were resolved against.
  const TSLanguage* grammar = nullptr;
  // [roles.one], [roles.group], and [halstead.special] with [loc.special]
  // (a key in both ends with the [loc.special] id).
  std::map<std::string, KindId, std::less<>> one_ids;
  std::map<std::string, KindSet, std::less<>> groups;
  std::map<std::string, KindId, std::less<>> specials;

  // Resolves every table of `cfg` against `grammar`; never fails: a name the
  // grammar lacks adds nothing, a singleton it lacks is none.
  static Roles resolve(const TSLanguage* grammar, const RoleCfg& cfg);

  // The [roles.one] id of `key` when there is an entry (none included);
  // otherwise the lowest named symbol whose name is `key` itself, so a named
  // kind needs no entry; otherwise none. An anonymous token is reachable only
  // through an entry of its own ("amp_amp" for &&, "kw_else" for else).
  KindId one(std::string_view key) const;
  // The [halstead.special] / [loc.special] id of `key`; none when absent.
  KindId special(std::string_view key) const;
  // A copy of the [roles.group] set of `key`; empty when absent.
  KindSet group(std::string_view key) const;
};

}  // namespace plugins::config
