// The gate after the analysis: what it costs to compare, filter, rank and
// print many violations. The input is synthetic: N violations over N/4
// files, a quarter cycles and three quarters thresholds, with a baseline
// that holds every other one. Then the scorecard and the fix prompt of
// `report` over a "files" level of N modules.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cli/check/gate.hpp"
#include "cli/recommend/prompt.hpp"
#include "cli/recommend/scorecard.hpp"
#include "graph/builtin/specs.hpp"

namespace {

// Builds n violations whose kind follows i % 4: 0 is a mutual cycle, and 1, 2 and 3 are the sloc,
// hk and cognitive thresholds. Four consecutive indexes share mod(i/4), giving n/4 files spread
// over 97 packages. For example, i = 5 gives pkg5/mod1.py, rule threshold.file.sloc, group SIZ and
// weight 1.05.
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
      v.message = "Source lines 612 exceeds limit 500 by 112 (+22.4%)";
      // Weights run from 1.00 to 10.99 as i % 1000 goes from 0 to 999.
      v.weight = 1.0 + static_cast<double>(i % 1000) / 100.0;
    }
    out.push_back(std::move(v));
  }
  return out;
}

// operator[] creates the python entry and an empty files graph with no nodes.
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
    // Takes even indexes only, so the baseline holds every cycle (i % 4 == 0) and every hk
    // violation (i % 4 == 2), and none of the sloc or cognitive ones.
    for (std::size_t i = 0; i < current.size(); i += 2) baseline->push_back(current[i]);
  }
  const auto snapshot = make_snapshot();
  cli::check::GateOptions options;
  options.format = format;
  if (focused) {
    // One focus path is relative and one is absolute under the snapshot's target.
    options.focus_path = {"pkg1", "/work/proj/pkg2"};
    options.path_filter = cli::check::make_focus_filter(options.focus_path, snapshot.target, "/work");
    options.focus = {"SIZ", "mutual"};
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto outcome = cli::check::run_gate(snapshot, {}, current, baseline, options);
    // The summed output length becomes the reported bytes per second.
    bytes += outcome.output.size();
    benchmark::DoNotOptimize(outcome);
  }
  // Items are violations, so the count is iterations times N.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// A "files" level of n modules with the catalogue's attribute specs and
// tiers on four metrics, three edges a module, and a mutual cycle in every
// hundred modules.
graph::LevelGraph make_level(std::size_t n) {
  graph::LevelGraph level;
  // Node attribute specs come first, then the coupling specs are merged in. A coupling spec
  // replaces a node spec with the same key.
  level.node_attributes = graph::builtin::builtin_node_attributes().first;
  for (auto& [key, spec] : graph::builtin::builtin_coupling_attributes().first) level.node_attributes[key] = spec;
  level.node_attributes["sloc"].thresholds = api::Thresholds{300, 500};
  level.node_attributes["cognitive"].thresholds = api::Thresholds{30, 60};
  level.node_attributes["cyclomatic"].thresholds = api::Thresholds{20, 40};
  level.node_attributes["hk"].thresholds = api::Thresholds{1e6, 1e8};
  level.nodes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    api::Node node;
    node.id = "{target}/pkg" + std::to_string(i % 97) + "/mod" + std::to_string(i) + ".py";
    node.kind = "file";
    // v falls in 0..999 and drives every metric. The unsigned product wraps rather than
    // overflowing.
    const auto v = static_cast<std::int64_t>((i * 2654435761u) % 1000);
    // hk is v cubed, so it passes 1e6 for v above 100 and 1e8 for v of 465 and up (465³ =
    // 100,544,625). This spreads the nodes across both tiers.
    node.attributes = {{"sloc", v}, {"cognitive", v / 10}, {"cyclomatic", v / 20}, {"hk", double(v * v * v)},
                       {"fan_in", v % 13}, {"fan_out", v % 7}, {"items", v % 31}};
    // Marks the nodes whose index ends in 00 or 01 within each hundred. These are the same pairs
    // that get a cycle below.
    if (i % 100 < 2) node.attributes["cycle"] = "mutual";
    level.nodes.push_back(std::move(node));
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 1; k <= 3; ++k) {
      api::Edge e;
      e.source = level.nodes[i].id;
      // Each node gets three targets, at offsets 1009, 2018 and 3027 from 7i, wrapped by n. With n
      // = 100000, node 0 points at nodes 1009, 2018 and 3027.
      e.target = level.nodes[(i * 7 + k * 1009) % n].id;
      e.kind = "uses";
      e.line = static_cast<std::uint32_t>(k);
      level.edges.push_back(std::move(e));
    }
  }
  // The i + 1 < n test keeps the pair in range; n = 100000 gives 1000 cycles.
  for (std::size_t i = 0; i + 1 < n; i += 100) level.cycles.push_back({"mutual", {level.nodes[i].id, level.nodes[i + 1].id}});
  return level;
}

// Six principles, each with one sort metric and in and out connections.
std::vector<api::Principle> principles() {
  std::vector<api::Principle> out;
  for (const auto& [id, metric] : std::vector<std::pair<const char*, const char*>>{
           {"CPX", "cognitive"}, {"ADP", "cycle"}, {"SRP", "sloc"}, {"OCP", "cyclomatic"}, {"LSP", "hk"}, {"DIP", "fan_out"}}) {
    api::Principle p;
    // id and label share the same text.
    p.id = p.label = id;
    p.title = std::string(id) + " — principle";
    p.sort_metric = metric;
    p.connections = {"in", "out"};
    out.push_back(std::move(p));
  }
  return out;
}

void scorecard(benchmark::State& state) {
  const graph::LevelGraph level = make_level(static_cast<std::size_t>(state.range(0)));
  const auto presets = principles();
  const std::vector<cli::recommend::Severity> tiers = {cli::recommend::Severity::Warning,
                                                       cli::recommend::Severity::Info};
  for (auto _ : state) {
    benchmark::DoNotOptimize(cli::recommend::render_scorecard("python", level, presets, tiers, {}, {}, {}));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void prompt_hk(benchmark::State& state) {
  const graph::LevelGraph level = make_level(static_cast<std::size_t>(state.range(0)));
  const std::vector<api::Principle> hk = {cli::recommend::metric_principle(level, principles(), "hk")};
  for (auto _ : state) {
    benchmark::DoNotOptimize(cli::recommend::render_fix_prompt(level, hk, {}, "hk", "python", {}, {}));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Every benchmark runs with the single argument N = 100000 and reports milliseconds.
BENCHMARK(scorecard)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(prompt_hk)->Arg(100000)->Unit(benchmark::kMillisecond);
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
