// What the steps of the formula budget cost in processor time and memory.
// Each shape is a check rule's `when` predicate, compiled with the budget
// (its literal patterns take their steps from it) and judged node after
// node of a synthetic "files" level of 2,400 nodes (paths of 3 KB: twelve
// folders of 250 bytes, the longest names a file system takes, then the
// file) with one budget of steps, as `check` judges a tree. A shape runs
// until its budget is spent or for 60 seconds of processor time, and the
// line gives the steps charged, the processor time of the compile and of
// the whole, the nanoseconds a step took, the seconds the whole budget
// would take at that rate (the figure the guide's sentence on the
// costliest formulas states), the peak memory the shape added to the
// process, and how the nodes ended: judged, or stopped by the budget, by
// the memory an evaluation may take or by its iterations.
//
//   bench_formula_budget [SHAPE…]     (a name or part of one)
#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "graph/checks/checks.hpp"
#include "graph/registry/budget.hpp"

namespace {

constexpr std::size_t kNodes = 2400;
constexpr double kMaxSeconds = 60.0;

struct Shape {
  const char* name;
  std::string when;
};

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long status_kb(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return 0;
}

// Gives back to the system what the process freed (the level's build, the
// shape before), so that a shape pays for memory new to the process as a
// run does, and starts the peak of resident memory again from what it
// holds.
void reset_peak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Lists of four built by joining, nested `levels` deep in maps: each level
// holds four times the elements of the one above it, 4^levels in the
// deepest, every element a whole value.
std::string nested_lists(int levels) {
  std::string body = "size(v" + std::to_string(levels) + ")";
  for (int k = levels; k > 1; --k) {
    const std::string v = "v" + std::to_string(k - 1);
    body = "[" + v + "+" + v + "+" + v + "+" + v + "].map(v" + std::to_string(k) + ", " + body + ")";
  }
  return "[[1,2,3,4]].map(v1, " + body + ").size() > 0";
}

// The same with texts: each level four times the bytes of the one above.
std::string nested_texts(int levels) {
  std::string body = "size(s" + std::to_string(levels) + ")";
  for (int k = levels; k > 1; --k) {
    const std::string v = "s" + std::to_string(k - 1);
    body = "[" + v + "+" + v + "+" + v + "+" + v + "].map(s" + std::to_string(k) + ", " + body + ")";
  }
  return "[dir].map(s1, " + body + ").size() > 0";
}

// `count` distinct literal patterns, each just under the program RE2 may
// build, in a list (a chain of || would pass the parser's depth): 1,500
// make a predicate of 95 KB.
std::string literal_patterns(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += R"(name.matches(r"(\p{L}|\p{N}|\p{Greek}|\p{Han}){0,40}z)" + std::to_string(i) + "\")";
  }
  return out + "].exists(m, m)";
}

// "[0, 1, …, n-1]"
std::string literal_list(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += std::to_string(i);
  }
  out += ']';
  return out;
}

std::vector<Shape> shapes() {
  const std::string L = literal_list(1000);
  return {
      // What the catalogue's and ordinary rules' formulas look like.
      {"ordinary", "sloc > 500.0 && path.startsWith(\"src/\") && !name.endsWith(\"_test.py\")"},
      // Comprehensions of a few operations: the cheapest steps.
      {"comprehension", L + ".all(i, " + L + ".all(j, i + j >= 0))"},
      // A pattern RE2 refuses as too large, compiled 1,000 times a node.
      {"regex-compile-large", L + ".exists(i, name.matches(r\"(?i)(\\pL|\\pN|\\pS|\\pP){1000}\" + string(i)))"},
      // A program of 7,005 instructions, compiled 1,000 times a node.
      {"regex-compile", L + ".exists(i, name.matches(r\"(?s).{1000}q\" + string(i)))"},
      // Small patterns, each new.
      {"regex-compile-small", L + ".exists(i, name.matches(\"^f\" + string(i) + \"[.]py$\"))"},
      // A match that builds a state of the automaton at every byte.
      {"regex-match", "dir.matches(r\"(?s).{1000}q\")"},
      {"regex-match-loop", L + ".exists(i, dir.matches(r\"(?s).{1000}q\"))"},
      // A search whose text and part repeat one byte.
      {"contains", L + ".exists(i, (dir + dir + dir).contains(stem + dir + string(i)))"},
      {"depends-on", L + ".exists(i, depends_on(stem + string(i)))"},
      // Lists that share their items: 2,400 × 2,400 paths compared.
      {"equal-lists", "files.map(f, files) == files.map(f, files)"},
      {"in-list", "files.exists(f, f + \"x\" in files)"},
      // A sort of the level's values for each new reducer.
      {"agg-sort", L + ".all(i, agg(\"sloc\", \"top\" + string(i + 1), \"all\") >= 0.0)"},
      // Long texts joined, converted, measured.
      {"concat", L + ".all(i, size(dir + dir + dir + dir + dir + dir + dir + dir) > 0)"},
      {"string-conversion", L + ".all(i, bytes(dir + string(i)) != b\"\")"},
      {"map-build", L + ".all(i, size(files.map(f, {f: i})) > 0)"},
      {"file-exists", L + ".all(i, " + L + ".all(j, !file_exists(dir)))"},
      {"agg-memo", L + ".all(i, " + L + ".all(j, agg(\"sloc\", \"avg\", \"all\") >= 0.0))"},
      // A zone of the database read at each call, the largest file of it.
      {"time-zone", L + ".all(i, timestamp(i).getHours(\"America/New_York\") >= 0)"},
      {"time-zone-file", L + ".all(i, timestamp(i).getHours(\"tzdata.zi\") >= 0 || true)"},
      // What a formula holds: lists and texts that grow fourfold a level.
      {"nested-lists", nested_lists(14)},
      {"nested-lists-13", nested_lists(13)},
      {"nested-texts", nested_texts(9)},
      {"pair-lists", L + ".map(i, " + L + ".map(j, [i, j])).size() > 0"},
      {"map-per-item", L + ".map(i, " + L + ".map(j, {j: i})).size() > 0"},
      {"list-copies", L + ".all(i, size(files + files + files + files) > 0)"},
      // Patterns compiled with the rule, before any node is judged.
      {"literal-patterns", literal_patterns(1500)},
  };
}

graph::checks::CheckEnv make_level(std::vector<api::Node>& nodes) {
  const std::string folder(250, 'a');
  std::string dir;
  for (int i = 0; i < 12; ++i) {
    if (i) dir += '/';
    dir += folder;
  }
  std::vector<api::Edge> edges;
  for (std::size_t i = 0; i < kNodes; ++i) {
    api::Node n;
    n.id = dir + "/" + std::string(240, 'a') + std::to_string(i) + ".py";
    n.kind = "module";
    n.name = n.id;
    n.attributes.insert_or_assign("sloc", static_cast<std::int64_t>(i % 700));
    nodes.push_back(std::move(n));
  }
  for (std::size_t i = 0; i < kNodes; ++i) {
    for (std::size_t k = 1; k <= 50; ++k) {
      api::Edge e;
      e.source = nodes[i].id;
      e.target = nodes[(i + k * 37) % kNodes].id;
      e.kind = "import";
      edges.push_back(std::move(e));
    }
  }
  return graph::checks::CheckEnv::build(nodes, edges, {});
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<api::Node> nodes;
  const graph::checks::CheckEnv env = make_level(nodes);
  std::printf("%-20s %14s %8s %9s %10s %8s %9s %8s  %s\n", "shape", "steps", "nodes", "compile s", "cpu s",
              "ns/step", "budget s", "peak MB", "end");
  for (const Shape& shape : shapes()) {
    bool wanted = argc < 2;
    for (int a = 1; a < argc; ++a) wanted = wanted || std::string_view(shape.name).find(argv[a]) != std::string_view::npos;
    if (!wanted) continue;
    graph::builtin::CheckDef def;
    def.when = shape.when;
    def.message = "{path}";
    reset_peak();
    const long rss_before = status_kb("VmRSS");
    cel::StepBudget budget(graph::registry::kRunFormulaSteps);
    const double start = cpu_seconds();
    auto compiled = graph::checks::compile_check(shape.name, def, {}, &budget);
    const double compile_seconds = cpu_seconds() - start;
    if (const auto* error = std::get_if<graph::checks::CheckError>(&compiled)) {
      std::printf("%-20s refused (%.3f s): %s\n", shape.name, compile_seconds, error->text().c_str());
      continue;
    }
    const auto& check = std::get<graph::checks::CompiledCheck>(compiled);
    std::size_t judged = 0;
    std::size_t by_memory = 0;
    std::size_t by_iterations = 0;
    double elapsed = cpu_seconds() - start;
    while (!budget.spent() && elapsed < kMaxSeconds) {
      const cel::Stop stop = graph::checks::judge_node(check, nodes[judged % kNodes], env, &budget).stopped;
      by_memory += stop == cel::Stop::kMemory;
      by_iterations += stop == cel::Stop::kIterations;
      ++judged;
      elapsed = cpu_seconds() - start;
    }
    const double peak_mb = static_cast<double>(status_kb("VmHWM") - rss_before) / 1024.0;
    const double per_step = budget.used() ? elapsed * 1e9 / static_cast<double>(budget.used()) : 0.0;
    std::string end = budget.spent() ? "budget spent" : "time limit";
    if (by_memory > 0) end += ", " + std::to_string(by_memory) + " stopped by memory";
    if (by_iterations > 0) end += ", " + std::to_string(by_iterations) + " by iterations";
    std::printf("%-20s %14llu %8zu %9.2f %10.2f %8.2f %9.1f %8.1f  %s\n", shape.name,
                static_cast<unsigned long long>(budget.used()), judged, compile_seconds, elapsed, per_step,
                per_step * static_cast<double>(budget.limit()) * 1e-9, peak_mb, end.c_str());
    std::fflush(stdout);
  }
  return 0;
}
