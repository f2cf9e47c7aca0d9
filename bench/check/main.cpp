// The gate after the analysis: what it costs to compare, filter, rank and
// print many violations. The input is synthetic: N violations over N/4
// files, a quarter cycles and three quarters thresholds, with a baseline
// that holds every other one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cli/check/gate.hpp"

namespace {

std::vector<graph::Violation> make_violations(std::size_t n) {
  std::vector<graph::Violation> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    graph::Violation v;
    v.language = "python";
    v.graph = "files";
    v.location = "{target}/pkg" + std::to_string(i % 97) + "/mod" + std::to_string(i / 4) + ".py";
    if (i % 4 == 0) {
      v.rule = "cycle.mutual";
      v.group = "CYC";
      v.line = static_cast<std::uint32_t>(i % 300 + 1);
      v.message = "mutual cycle between a ↔ b";
      v.weight = 2.0;
    } else {
      v.rule = "threshold.file." + std::string(i % 4 == 1 ? "sloc" : i % 4 == 2 ? "hk" : "cognitive");
      v.group = i % 4 == 2 ? "CPL" : "SIZ";
      v.message = "Source lines 612 exceeds limit 500 (1.2× over budget)";
      v.weight = 1.0 + static_cast<double>(i % 1000) / 100.0;
    }
    out.push_back(std::move(v));
  }
  return out;
}

graph::Snapshot make_snapshot() {
  graph::Snapshot snapshot;
  snapshot.target = "/work/proj";
  snapshot.plugins = {"python"};
  snapshot.languages["python"].graphs["files"];
  return snapshot;
}

void gate(benchmark::State& state, cli::OutputFormat format, bool with_baseline, bool focused) {
  const auto current = make_violations(static_cast<std::size_t>(state.range(0)));
  std::optional<std::vector<graph::Violation>> baseline;
  if (with_baseline) {
    baseline.emplace();
    for (std::size_t i = 0; i < current.size(); i += 2) baseline->push_back(current[i]);
  }
  const auto snapshot = make_snapshot();
  cli::check::GateOptions options;
  options.format = format;
  if (focused) {
    options.focus_path = {"pkg1", "/work/proj/pkg2"};
    options.focus = {"SIZ", "mutual"};
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto outcome = cli::check::run_gate(snapshot, {}, current, baseline, options);
    bytes += outcome.output.size();
    benchmark::DoNotOptimize(outcome);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace

BENCHMARK_CAPTURE(gate, human, cli::OutputFormat::human, false, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gate, human_baseline_focus, cli::OutputFormat::human, true, true)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gate, github, cli::OutputFormat::github, false, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gate, json, cli::OutputFormat::json, false, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gate, json_baseline, cli::OutputFormat::json, true, false)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gate, sarif, cli::OutputFormat::sarif, false, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gate, codequality, cli::OutputFormat::codequality, false, false)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gate, prompt, cli::OutputFormat::prompt, false, false)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
