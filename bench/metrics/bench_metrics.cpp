// The metric engine over generated data, with the figures printed (seconds
// of processor time):
//   - write_metrics over 100,000 measured units (nine catalogue formulas each);
//   - a project's node formulas over 100,000 nodes;
//   - edge normalisation, coupling and cycles over 100,000 nodes and 500,000
//     edges.
#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "graph/coupling/coupling.hpp"
#include "graph/cycles/cycles.hpp"
#include "graph/registry/eval.hpp"
#include "graph/registry/write.hpp"

namespace {

// Processor time of this process: steadier than the wall clock on a busy
// machine.
struct Clock {
  using time_point = double;
  // Reads the CPU time used so far by every thread of the process and joins seconds and
  // nanoseconds into one number of seconds.
  static double now() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
};

// Subtracts the start from the current CPU time, so the result is in CPU seconds, not wall
// seconds.
double seconds_since(double start) { return Clock::now() - start; }

constexpr int kNodes = 100000;

// Fills kNodes metric records with random counts: the "small" fields are drawn from 0 to 40 and
// the "large" ones from 0 to 2000. spaces is 1 plus a small draw, so it is never zero. With the
// same seed, every run gets the same values.
std::vector<api::AstMetrics> measurements(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> small(0, 40), large(0, 2000);
  std::vector<api::AstMetrics> out(kNodes);
  for (auto& m : out) {
    m.eta1 = small(rng);
    m.eta2 = small(rng);
    m.n1 = large(rng);
    m.n2 = large(rng);
    m.spaces = 1 + small(rng);
    m.branches = small(rng);
    m.cognitive = small(rng);
    m.exits = small(rng);
    m.args = small(rng);
    m.closures = small(rng);
    m.sloc = large(rng);
    m.lloc = large(rng);
    m.cloc = small(rng);
    m.blank = small(rng);
    m.tloc = small(rng);
    m.span_sloc = large(rng);
  }
  return out;
}

// Ids group 100 files per folder, giving 1,000 folders. For example, i = 12345 gives
// "{target}/src/mod123/file12345.rs".
std::vector<api::Node> file_nodes() {
  std::vector<api::Node> nodes(kNodes);
  for (int i = 0; i < kNodes; ++i) {
    nodes[i].id = "{target}/src/mod" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".rs";
    nodes[i].kind = "file";
  }
  return nodes;
}

void bench_write_metrics() {
  std::mt19937_64 rng(1);
  auto ms = measurements(rng);
  auto nodes = file_nodes();
  graph::registry::field_registry();  // built once, outside the timing
  graph::registry::MetricWriter writer;  // one per level, as the pipeline does
  auto start = Clock::now();
  // The first pass is timed on its own because the attributes are created here for the first time.
  // The later rounds only overwrite them.
  for (int i = 0; i < kNodes; ++i) writer.write(nodes[i], ms[i]);
  const double s = seconds_since(start);
  // The evaluation rate multiplies the units by the number of node programs in the registry. This
  // assumes that each unit runs each program once.
  const size_t formulas = graph::registry::field_registry().registry.node_programs().size();
  std::printf("write_metrics: %d units in %.3f s: %.0f units/s, %.0f formula evaluations/s\n", kNodes, s,
              kNodes / s, kNodes * formulas / s);
  // Starts far above any real timing, so the first round always sets the minimum.
  double again = 1e9;
  for (int round = 0; round < 5; ++round) {
    start = Clock::now();
    for (int i = 0; i < kNodes; ++i) writer.write(nodes[i], ms[i]);
    again = std::min(again, seconds_since(start));
  }
  std::printf("write_metrics again, attributes in place (best of 5): %.3f s: %.0f units/s, %.0f formula evaluations/s\n",
              again, kNodes / again, kNodes * formulas / again);

  start = Clock::now();
  // Gives every node fan_in and fan_out before derive runs. The clock is started again just below,
  // so this setup is not counted.
  for (auto& n : nodes) {
    n.attributes["fan_in"] = std::int64_t{3};
    n.attributes["fan_out"] = std::int64_t{2};
  }
  start = Clock::now();
  for (auto& n : nodes) writer.derive(n);
  const double d = seconds_since(start);
  std::printf("write_derived: %d nodes in %.3f s: %.0f nodes/s\n", kNodes, d, kNodes / d);

  graph::registry::MetricDefs defs;
  // Each project metric is a float formula stored under its key. Adding the same key twice keeps
  // only the last formula.
  auto add = [&](const char* key, const char* formula) {
    graph::registry::MetricDef def;
    def.formula_cel = formula;
    def.value_type = "float";
    defs[key] = def;
  };
  add("density", "sloc > 0.0 ? cloc / sloc : 0.0");
  add("risk", "cyclomatic * ln(1.0 + sloc) + (ext == 'rs' ? 1.0 : 0.0)");
  // This formula reads density and risk, two other metrics of the same set, so the evaluator must
  // work with metrics that depend on each other.
  add("weight", "density * 100.0 + risk");
  // If compiling fails, the message is printed and the timing of the project formulas is skipped.
  auto reg = graph::registry::MetricRegistry::compile(defs);
  if (!reg) {
    std::printf("compile failed: %s\n", reg.error().message().c_str());
    return;
  }
  graph::registry::NodeMetricEvaluator eval(defs, *reg);
  start = Clock::now();
  for (auto& n : nodes) eval.eval(n);
  double p = seconds_since(start);
  std::printf("project formulas: %d nodes x %zu formulas in %.3f s: %.0f formula evaluations/s\n", kNodes,
              defs.size(), p, kNodes * defs.size() / p);
  for (int round = 0; round < 5; ++round) {
    start = Clock::now();
    for (auto& n : nodes) eval.eval(n);
    p = std::min(p, seconds_since(start));
  }
  std::printf("project formulas again, attributes in place (best of 5): %.3f s: %.0f formula evaluations/s\n", p,
              kNodes * defs.size() / p);
}

// 100,000 file nodes in 1,000 directories and 500,000 flow edges, five per
// file on average and emitted file by file as plugins do, mostly within a
// directory (so cycles form), with duplicates and self-edges, plus 200
// external libraries.
api::FileGraph big_graph() {
  // A fixed seed, so every run produces the same graph.
  std::mt19937_64 rng(7);
  api::FileGraph g;
  g.nodes = file_nodes();
  // The external nodes come after the kNodes file nodes, so kNodes + lib(rng) always picks one of
  // the 200.
  for (int i = 0; i < 200; ++i) {
    api::Node ext;
    ext.id = "crate" + std::to_string(i);
    ext.kind = "external";
    g.nodes.push_back(std::move(ext));
  }
  std::uniform_int_distribution<int> any(0, kNodes - 1), near(-150, 150), lib(0, 199), pick(0, 9), fan(0, 10);
  g.edges.reserve(500000);
  // s goes through the files in turn and wraps around modulo kNodes. Each file gets 0 to 10 edges,
  // 5 on average, so the 500,000 edges take about one pass over the files.
  for (int s = 0; g.edges.size() < 500000; s = (s + 1) % kNodes) {
    for (int k = fan(rng); k > 0 && g.edges.size() < 500000; --k) {
      // r picks the target: 0 (one in ten) an external library, 1 to 6 a file within 150 positions
      // (clamped at both ends, and possibly s itself), 7 to 9 any file. For example, s = 50 with a
      // nearby offset of -150 clamps to file 0.
      const int r = pick(rng);
      std::string target = r == 0   ? g.nodes[kNodes + lib(rng)].id
                           : r <= 6 ? g.nodes[std::clamp(s + near(rng), 0, kNodes - 1)].id
                                    : g.nodes[any(rng)].id;
      api::Edge e;
      e.source = g.nodes[s].id;
      e.target = std::move(target);
      // Only r = 9 makes a "mentions" edge, so about a tenth of the edges fall outside the "uses"
      // flow kinds.
      e.kind = r == 9 ? "mentions" : "uses";
      e.line = static_cast<uint32_t>(k);
      g.edges.push_back(std::move(e));
    }
  }
  return g;
}

void bench_graph() {
  api::FileGraph g = big_graph();
  // The edge count is kept before normalisation so the printout can show how many edges
  // normalize_edges removed.
  const size_t edges_in = g.edges.size();
  const graph::coupling::FlowKinds flow = {"uses"};
  auto start = Clock::now();
  // Normalisation runs first, so cycles and coupling see the edges after it.
  graph::coupling::normalize_edges(g);
  const double norm = seconds_since(start);
  start = Clock::now();
  auto cycles = graph::cycles::annotate_cycles(g, flow);
  const double cyc = seconds_since(start);
  start = Clock::now();
  graph::coupling::annotate_coupling(g, flow);
  const double cpl = seconds_since(start);
  size_t members = 0;
  // Adds up the node counts of every cycle found.
  for (const auto& c : cycles) members += c.nodes.size();
  std::printf("graph: %zu nodes, %zu edges (%zu after normalisation)\n", g.nodes.size(), edges_in, g.edges.size());
  std::printf("  normalize_edges %.3f s, annotate_cycles %.3f s (%zu cycles, %zu members), annotate_coupling %.3f s\n",
              norm, cyc, cycles.size(), members, cpl);
}

}  // namespace

// With an argument, runs only that part: "graph" or "formulas".
int main(int argc, char** argv) {
  // No argument runs both parts. Any argument other than "graph" or "formulas" runs nothing.
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "graph") bench_graph();
  if (only.empty() || only == "formulas") bench_write_metrics();
  return 0;
}
