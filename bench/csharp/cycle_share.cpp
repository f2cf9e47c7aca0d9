// Times the parts of a C# report that grow with the edges, on one tree:
//
//   csharp_cycle_share DIR
//
// the namespace graph (the "parse" stage's structure step), the pipeline's
// edge normalisation, and cycle detection on the normalised graph, each as
// wall time, with the edges before and after normalisation and the cycles
// found. Compare with the stage timings of a `vorlix report` snapshot of the
// same tree for the share of cycle detection.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "graph/coupling/coupling.hpp"
#include "graph/cycles/cycles.hpp"
#include "plugins/languages/csharp/graph.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: csharp_cycle_share DIR\n");
    return 2;
  }
  auto start = Clock::now();
  api::FileGraph graph = plugins::csharp::structure::build(argv[1], true, plugins::walker::Switches{}).value();
  const double structure = since(start);
  const size_t raw_edges = graph.edges.size();

  start = Clock::now();
  graph::coupling::normalize_edges(graph);
  const double normalize = since(start);

  start = Clock::now();
  const auto cycles = graph::cycles::annotate_cycles(graph, graph::coupling::FlowKinds{"uses"});
  const double detect = since(start);

  std::printf("nodes %zu, edges %zu (%zu before normalisation), cycles %zu\n", graph.nodes.size(),
              graph.edges.size(), raw_edges, cycles.size());
  std::printf("structure %.3fs, normalisation %.3fs, cycle detection %.3fs\n", structure, normalize, detect);
  return 0;
}
