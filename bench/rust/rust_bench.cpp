// The Rust syntax layer on real code (Debian's crate sources, see corpus.hpp)
// against tree-sitter's bare parse of the same files:
//   BareParse  one tree-sitter parse per file with a parser of its own (as
//              every parse of the program has), nothing else;
//   Layer      what the Rust plugin does per file: the layer's parse and the
//              file's facts (test items left out), then stripping and
//              measuring (rust::file_metrics, which parses once more for
//              the test spans, and a third time in the engine when the file
//              holds test code);
//   Facts      the layer's parse and facts alone;
//   Metrics    rust::file_metrics alone.
// The ratio the budget asks for is Layer / BareParse.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "corpus.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/rust/metrics.hpp"
#include "plugins/languages/rust/syntax.hpp"
#include "plugins/languages/rust/visitors.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace {

const std::vector<bench_rust::Source>& sources() {
  static const std::vector<bench_rust::Source> s = bench_rust::read_sources(bench_rust::source_dir());
  return s;
}

bool ready(benchmark::State& state) {
  if (!sources().empty()) return true;
  state.SkipWithError(("no .rs files under " + bench_rust::source_dir()).c_str());
  return false;
}

void count(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (const auto& s : sources()) bytes += static_cast<std::int64_t>(s.text.size());
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["files"] = static_cast<double>(sources().size());
}

void BM_BareParse(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    for (const auto& s : sources()) {
      auto parser = plugins::shared::Parser::for_grammar(plugins::grammars::by_name("rust"));
      auto tree = parser->parse(s.text).tree;
      benchmark::DoNotOptimize(tree.get());
    }
  }
  count(state);
}

void facts(const bench_rust::Source& s) {
  auto file = plugins::rust::SourceFile::parse(s.text);
  if (!file) return;
  auto f = plugins::rust::file_facts(*file, true);
  benchmark::DoNotOptimize(f.unsafe.count());
  auto imports = plugins::rust::imports_of(f.paths.paths());
  benchmark::DoNotOptimize(imports.size());
}

void BM_Layer(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    for (const auto& s : sources()) {
      facts(s);
      auto m = plugins::rust::file_metrics(s.text);
      benchmark::DoNotOptimize(m);
    }
  }
  count(state);
}

void BM_Facts(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    for (const auto& s : sources()) facts(s);
  }
  count(state);
}

void BM_Metrics(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    for (const auto& s : sources()) {
      auto m = plugins::rust::file_metrics(s.text);
      benchmark::DoNotOptimize(m);
    }
  }
  count(state);
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Facts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Metrics)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
