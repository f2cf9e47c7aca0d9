// Writing and reading a large snapshot: 100,000 file nodes with 20 values
// each and 300,000 edges, in one language's "files" level, stored out of
// canonical order. Each phase runs in a child process of its own and
// reports its wall time, its CPU time (user and system; steadier than wall
// time on a busy machine), the memory it added to the process (resident
// set growth) and its peak resident set.
//
//   bench_snapshot [nodes] [edges] [ascii|utf8]
//
// With "utf8" the folder and file names are ordinary writing beyond ASCII
// (accented Latin, Cyrillic, Greek, CJK, emoji), so the writer's
// path for text that needs no escape is measured on both kinds of name.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "graph/canonical.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/reader.hpp"

namespace {

long resident_kib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

graph::Snapshot synthetic(std::size_t node_count, std::size_t edge_count, bool utf8) {
  std::mt19937_64 rng(42);
  graph::LevelGraph level;
  level.node_kinds = api::default_node_kinds();
  level.cycle_kinds = api::default_cycle_kinds();
  level.edge_kinds["uses"] = api::EdgeKindSpec{true, "uses", std::nullopt};
  static const char* kInts[] = {"sloc", "lloc", "cloc", "blank", "tloc", "args", "exits", "closures",
                                "branches", "fan_in", "fan_out"};
  static const char* kDoubles[] = {"hk", "hv", "effort", "cyclomatic", "cognitive", "mi", "density", "bugs"};
  for (const char* k : kInts) level.node_attributes[k].value_type = api::ValueType::Int;
  for (const char* k : kDoubles) level.node_attributes[k].value_type = api::ValueType::Float;

  static const char* kFolders[] = {"module_", "modul\u00e9_", "\u043c\u043e\u0434\u0443\u043b\u044c_",
                                   "\u03bc\u03bf\u03bd\u03ac\u03b4\u03b1_", "\u6a21\u5757_"};
  static const char* kFiles[] = {"file_", "fichi\u00e9r_", "\u0444\u0430\u0439\u043b_", "\U0001F600\u2728_",
                                 "\u6587\u4ef6_"};
  level.nodes.reserve(node_count);
  for (std::size_t i = 0; i < node_count; ++i) {
    const std::string folder = utf8 ? kFolders[(i / 100) % 5] : "module_";
    const std::string file = (utf8 ? kFiles[i % 5] : "file_") + std::to_string(i) + ".rs";
    const std::string dir = "{target}/src/" + folder + std::to_string(i / 100);
    api::Node n{dir + "/" + file, "file", file, dir, {}};
    for (const char* k : kInts) n.attributes.emplace(k, static_cast<std::int64_t>(rng() % 5000));
    for (const char* k : kDoubles) n.attributes.emplace(k, static_cast<double>(rng() % 1000000) / 997.0);
    n.attributes.emplace("path", "src/" + folder + std::to_string(i / 100) + "/" + file);
    level.nodes.push_back(std::move(n));
  }
  std::shuffle(level.nodes.begin(), level.nodes.end(), rng);
  level.edges.reserve(edge_count);
  for (std::size_t i = 0; i < edge_count; ++i) {
    const auto& a = level.nodes[rng() % node_count];
    const auto& b = level.nodes[rng() % node_count];
    level.edges.push_back(api::Edge{a.id, b.id, "uses", static_cast<std::uint32_t>(rng() % 900 + 1), {}});
  }
  level.ui.sort = {"hk", "cycle"};
  level.ui.columns = {"kind", "sloc", "hk"};
  level.stats = {{"sloc", std::int64_t{123456}}, {"hk_p99", 12.5}};

  std::map<std::string, graph::LanguageSnapshot> languages;
  languages["rust"].graphs["files"] = std::move(level);
  return graph::Snapshot::create("vorlix report", "/w", "/w/p", {"rust"}, std::nullopt, {{"vorlix", "5.0.4"}},
                                 {{"target", "/w/p"}}, std::nullopt, {}, std::move(languages));
}

// Runs `phase` in a child process and prints its figures.
void measure(const char* name, const std::function<std::size_t()>& phase) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const long before = resident_kib();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t bytes = phase();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%-42s %7.3f s wall %7.3f s cpu %8.1f MiB added %8.1f MiB peak  (%zu)\n", name, seconds, cpu,
                (usage.ru_maxrss - before) / 1024.0, usage.ru_maxrss / 1024.0, bytes);
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t nodes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const std::size_t edges = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 300000;
  const bool utf8 = argc > 3 && std::string(argv[3]) == "utf8";
  std::printf("synthetic snapshot: %zu nodes, %zu edges, %s names\n", nodes, edges, utf8 ? "UTF-8" : "ASCII");
  const graph::Snapshot snapshot = synthetic(nodes, edges, utf8);
  const std::string pretty = graph::write_snapshot(snapshot, jsonio::Style::Pretty);
  const std::string compact = graph::write_snapshot(snapshot, jsonio::Style::Compact);
  std::printf("pretty text %.1f MiB, compact text %.1f MiB, process at %.1f MiB\n", pretty.size() / 1048576.0,
              compact.size() / 1048576.0, resident_kib() / 1024.0);

  measure("write_snapshot, pretty", [&] { return graph::write_snapshot(snapshot, jsonio::Style::Pretty).size(); });
  measure("write_snapshot, compact", [&] { return graph::write_snapshot(snapshot, jsonio::Style::Compact).size(); });
  measure("snapshot_to_value + canonicalize + write", [&] {
    jsonio::Value v = graph::snapshot_to_value(snapshot);
    graph::canonicalize_snapshot_json(v);
    return jsonio::write(v, jsonio::Style::Pretty).size();
  });
  measure("read, value route (parse + decode)", [&] {
    auto value = jsonio::parse(pretty);
    auto s = graph::snapshot_from_value(*value);
    return s->languages.at("rust").graphs.at("files").nodes.size();
  });
  measure("read, text route (compact)", [&] {
    auto s = graph::snapshot_from_text(compact);
    return s->languages.at("rust").graphs.at("files").nodes.size();
  });
  measure("parse only, value route", [&] { return jsonio::parse(pretty)->size(); });
  return 0;
}
