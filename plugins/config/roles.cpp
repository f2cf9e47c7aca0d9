#include "plugins/config/roles.hpp"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace plugins::config {
namespace {

bool is_named(const TSLanguage* grammar, TSSymbol id) {
  return ts_language_symbol_type(grammar, id) == TSSymbolTypeRegular;
}

// The symbols of the grammar, in ascending id order, that have a name. Ids at
// or above 0xFFFF cannot occur (that value is the error symbol) and are never
// visited.
template <class Visit>
void for_each_symbol(const TSLanguage* grammar, Visit visit) {
  const std::uint32_t count = ts_language_symbol_count(grammar);
  for (std::uint32_t id = 0; id < count && id < KindId::kNone; ++id) {
    const auto symbol = static_cast<TSSymbol>(id);
    const char* name = ts_language_symbol_name(grammar, symbol);
    if (name == nullptr) continue;
    visit(symbol, std::string_view(name), is_named(grammar, symbol));
  }
}

// Resolves many name sets and singletons in one pass over the grammar's
// symbols: every wanted (name, namedness) pair is indexed with the places
// its ids go to.
class Resolver {
 public:
  void want(const NameSet& names, KindSet* into) {
    for (const std::string& name : names.named) named_[name].push_back({into, nullptr});
    for (const std::string& name : names.anon) anon_[name].push_back({into, nullptr});
  }
  void want(const OneEntry& entry, KindId* into) {
    (entry.named ? named_ : anon_)[entry.kind].push_back({nullptr, into});
  }

  void run(const TSLanguage* grammar) {
    if (named_.empty() && anon_.empty()) return;
    for_each_symbol(grammar, [&](TSSymbol id, std::string_view name, bool named) {
      const auto& index = named ? named_ : anon_;
      const auto found = index.find(name);
      if (found == index.end()) return;
      for (const Target& target : found->second) {
        if (target.set != nullptr) target.set->insert(id);
        // Ids come in ascending order: the first match is the lowest.
        if (target.one != nullptr && !target.one->resolved()) *target.one = KindId(id);
      }
    });
  }

 private:
  struct Target {
    KindSet* set;
    KindId* one;
  };
  std::unordered_map<std::string_view, std::vector<Target>> named_;
  std::unordered_map<std::string_view, std::vector<Target>> anon_;
};

}  // namespace

KindSet resolve_names(const TSLanguage* grammar, const NameSet& names) {
  KindSet set;
  if (names.named.empty() && names.anon.empty()) return set;
  for_each_symbol(grammar, [&](TSSymbol id, std::string_view name, bool named) {
    for (const std::string& wanted : named ? names.named : names.anon) {
      if (wanted == name) {
        set.insert(id);
        return;
      }
    }
  });
  return set;
}

KindId resolve_one(const TSLanguage* grammar, const OneEntry& entry) {
  KindId found;
  for_each_symbol(grammar, [&](TSSymbol id, std::string_view name, bool named) {
    if (!found.resolved() && named == entry.named && name == entry.kind) found = KindId(id);
  });
  return found;
}

Roles Roles::resolve(const TSLanguage* grammar, const RoleCfg& cfg) {
  Roles roles;
  roles.grammar = grammar;
  Resolver resolver;

  // The map entries are created before the pass, so the addresses handed to
  // the resolver stay valid.
  for (const auto& [key, entry] : cfg.roles.one) resolver.want(entry, &roles.one_ids[key]);
  for (const auto& [key, names] : cfg.roles.group) resolver.want(names, &roles.groups[key]);
  // [loc.special] is resolved into a slot of its own, so that a key in both
  // special tables ends with the [loc.special] id.
  std::map<std::string, KindId, std::less<>> loc_specials;
  for (const auto& [key, entry] : cfg.halstead.special) resolver.want(entry, &roles.specials[key]);
  for (const auto& [key, entry] : cfg.loc.special) resolver.want(entry, &loc_specials[key]);

  resolver.want(cfg.roles.space_kinds, &roles.space_kinds);
  resolver.want(cfg.roles.closure_space_kinds, &roles.closure_space_kinds);
  resolver.want(cfg.roles.branch_kinds, &roles.branch_kinds);
  resolver.want(cfg.roles.exit_kinds, &roles.exit_kinds);
  resolver.want(cfg.roles.non_arg_kinds, &roles.non_arg_kinds);
  resolver.want(cfg.roles.cog_if, &roles.cog_if);
  resolver.want(cfg.roles.cog_nest, &roles.cog_nest);
  resolver.want(cfg.roles.cog_else, &roles.cog_else);
  resolver.want(cfg.roles.unary, &roles.unary);
  resolver.want(cfg.roles.binary, &roles.binary);
  resolver.want(cfg.roles.and_or, &roles.and_or);
  resolver.want(cfg.halstead.operators, &roles.operators);
  resolver.want(cfg.halstead.operands, &roles.operands);
  resolver.want(cfg.loc.noop_kinds, &roles.noop_kinds);
  resolver.want(cfg.loc.comment_kinds, &roles.comment_kinds);
  resolver.want(cfg.loc.statement_kinds, &roles.statement_kinds);
  resolver.want(cfg.loc.token_kinds, &roles.token_kinds);

  resolver.run(grammar);
  for (auto& [key, id] : loc_specials) roles.specials.insert_or_assign(key, id);
  return roles;
}

KindId Roles::one(std::string_view key) const {
  if (const auto found = one_ids.find(key); found != one_ids.end()) return found->second;
  if (grammar == nullptr) return KindId();
  return resolve_one(grammar, OneEntry{std::string(key), true});
}

KindId Roles::special(std::string_view key) const {
  const auto found = specials.find(key);
  return found != specials.end() ? found->second : KindId();
}

KindSet Roles::group(std::string_view key) const {
  const auto found = groups.find(key);
  return found != groups.end() ? found->second : KindSet();
}

}  // namespace plugins::config
