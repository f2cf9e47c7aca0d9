// Resolving a language's node-kind tables against a grammar (paid for every
// measured JavaScript and TypeScript file), and testing kind-id membership
// (paid for every syntax node the walks visit).
#include <benchmark/benchmark.h>

#include <unordered_set>

#include "plugins/config/layers.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/grammars/grammars.hpp"

namespace {

using plugins::config::Chain;
using plugins::config::NameSet;
using plugins::config::RoleCfg;
using plugins::config::Roles;

const RoleCfg& ecmascript() {
  static const RoleCfg cfg = *RoleCfg::from_toml(plugins::config::builtin(Chain::ECMAScript));
  return cfg;
}

// Every table in one pass over the grammar's symbols.
void BM_ResolveWholeTable(benchmark::State& state) {
  const TSLanguage* grammar = plugins::grammars::by_name("tsx");
  for (auto _ : state) benchmark::DoNotOptimize(Roles::resolve(grammar, ecmascript()));
}
BENCHMARK(BM_ResolveWholeTable);

// The same tables, one pass over the symbols per name set and per singleton.
void BM_ResolveSetBySet(benchmark::State& state) {
  const TSLanguage* grammar = plugins::grammars::by_name("tsx");
  const RoleCfg& cfg = ecmascript();
  const std::vector<const NameSet*> sets{
      &cfg.roles.space_kinds, &cfg.roles.closure_space_kinds, &cfg.roles.branch_kinds, &cfg.roles.exit_kinds,
      &cfg.roles.non_arg_kinds, &cfg.roles.cog_if, &cfg.roles.cog_nest, &cfg.roles.cog_else, &cfg.roles.unary,
      &cfg.roles.binary, &cfg.roles.and_or, &cfg.halstead.operators, &cfg.halstead.operands, &cfg.loc.noop_kinds,
      &cfg.loc.comment_kinds, &cfg.loc.statement_kinds, &cfg.loc.token_kinds};
  for (auto _ : state) {
    for (const NameSet* set : sets) benchmark::DoNotOptimize(plugins::config::resolve_names(grammar, *set));
    for (const auto& [key, set] : cfg.roles.group) {
      benchmark::DoNotOptimize(plugins::config::resolve_names(grammar, set));
    }
    for (const auto& [key, entry] : cfg.roles.one) {
      benchmark::DoNotOptimize(plugins::config::resolve_one(grammar, entry));
    }
  }
}
BENCHMARK(BM_ResolveSetBySet);

// Membership of every symbol id of the grammar in the Halstead operator set.
void BM_ContainsKindSet(benchmark::State& state) {
  const TSLanguage* grammar = plugins::grammars::by_name("tsx");
  const Roles roles = Roles::resolve(grammar, ecmascript());
  const auto count = static_cast<TSSymbol>(ts_language_symbol_count(grammar));
  for (auto _ : state) {
    int hits = 0;
    for (TSSymbol id = 0; id < count; ++id) hits += roles.operators.contains(id);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ContainsKindSet);

void BM_ContainsHashSet(benchmark::State& state) {
  const TSLanguage* grammar = plugins::grammars::by_name("tsx");
  const Roles roles = Roles::resolve(grammar, ecmascript());
  const auto ids = roles.operators.ids();
  const std::unordered_set<TSSymbol> set(ids.begin(), ids.end());
  const auto count = static_cast<TSSymbol>(ts_language_symbol_count(grammar));
  for (auto _ : state) {
    int hits = 0;
    for (TSSymbol id = 0; id < count; ++id) hits += set.count(id) != 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ContainsHashSet);

// What a plugin's `config` operation costs: a copy of the kept table.
void BM_BuiltinCopy(benchmark::State& state) {
  benchmark::DoNotOptimize(plugins::config::builtin(Chain::Rust));
  for (auto _ : state) benchmark::DoNotOptimize(plugins::config::builtin_copy(Chain::Rust));
}
BENCHMARK(BM_BuiltinCopy);

}  // namespace
