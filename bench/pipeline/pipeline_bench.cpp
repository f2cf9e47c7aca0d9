// `vorlix report` on a real source tree of one language (by default Python,
// on the standard library of the machine's Python) against tree-sitter's bare
// parse of the very files the report analysed: read each file, parse it with
// the grammar the plugin uses for it, drop the tree.
//
//   bench_pipeline [LANG] [TREE] [RUNS]
//
// LANG is a language id (python, js, ts, go, c, cpp, csharp, rust, md); a
// first argument that is no language id is taken as the tree, for Python.
// Markdown has no grammar: its baseline is one `cmark` process given all the
// files the report analysed (in batches, to stay within the argument limit),
// its HTML output discarded; the tree defaults to npm's documentation.
//
// Prints the files and lines analysed, the best wall time of RUNS runs
// (default 5) of each measurement and the processor time of that run, the
// peak resident memory of the report process, the ratios of report to bare
// parse (wall and processor time), and the report's own stage timings. The report runs with the files level alone and with the
// functions level; a parse followed by one full walk of each tree is
// printed for scale.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "plugins/grammars/grammars.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

size_t walked_nodes = 0;  // keeps the walks from being optimised away

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path default_tree(const std::string& lang) {
  if (lang == "md") return "/usr/lib/node_modules/npm/docs/content";
  for (const char* candidate : {"/usr/lib/python3.11", "/usr/lib/python3.12", "/usr/lib/python3.10", "/usr/lib/python3.9"}) {
    if (fs::is_directory(candidate)) return candidate;
  }
  return "/usr/lib/python3";
}

struct ReportRun {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time, from /usr/bin/time
  long peak_kib = 0;
  jsonio::Value snapshot;
};

// One `vorlix report`, its wall time and its peak resident memory. The peak
// is taken by /usr/bin/time, which starts vorlix from a small process: a
// child spawned straight from this one would count this process's own
// memory as its high-water mark.
ReportRun report(const std::string& lang, const fs::path& tree, const fs::path& out, bool functions) {
  std::vector<std::string> args = {"report", tree.string(), "--plugins", lang, "--output.json.path", out.string(),
                                   "--git.branch", "bench", "--git.commit", "000000000000", "--git.dirty-files", "0"};
  if (functions) {
    args.push_back("--config");
    args.push_back("plugins.base.levels.functions=true");
  }
  const bool timed = fs::exists("/usr/bin/time");
  process::Command command{VORLIX_BINARY, args, out.parent_path(), {}};
  if (timed) {
    command.args.insert(command.args.begin(), {"-f", "vorlix-cpu=%U %S vorlix-peak-kib=%M", VORLIX_BINARY});
    command.program = "/usr/bin/time";
  }
  const auto start = Clock::now();
  auto r = process::run(command);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!r.ok() || !r->status.success()) {
    std::fprintf(stderr, "vorlix report failed: %s\n", r.ok() ? r->err.c_str() : r.error().message().c_str());
    std::exit(1);
  }
  long peak = -1;
  if (const size_t at = r->err.rfind("vorlix-peak-kib="); timed && at != std::string::npos) {
    peak = std::atol(r->err.c_str() + at + std::string("vorlix-peak-kib=").size());
  }
  double cpu = -1;
  if (const size_t at = r->err.rfind("vorlix-cpu="); timed && at != std::string::npos) {
    char* rest = nullptr;
    cpu = std::strtod(r->err.c_str() + at + std::string("vorlix-cpu=").size(), &rest);
    cpu += std::strtod(rest, nullptr);
  }
  return {seconds, cpu, peak, jsonio::Value::parse(read(out))};
}

// Visits every node of a tree with a cursor; returns how many there were.
size_t walk(TSTree* tree) {
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  size_t nodes = 0;
  bool more = true;
  while (more) {
    ++nodes;
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  return nodes;
}

// The grammar a language's plugin parses a file with.
const TSLanguage* grammar_for(const std::string& lang, const fs::path& file) {
  if (lang == "js") return plugins::grammars::by_name("javascript");
  if (lang == "ts") return plugins::grammars::by_name(file.extension() == ".tsx" ? "tsx" : "typescript");
  if (lang == "csharp") return plugins::grammars::by_name("c_sharp");
  return plugins::grammars::by_name(lang);
}

// Reads, parses and drops every file (with `walks` full walks over each
// tree); the best wall time, and the processor time of that run in `cpu`.
double bare_parse(const std::string& lang, const std::vector<fs::path>& files, int runs, size_t& lines, double& cpu,
                  int walks = 0) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    lines = 0;
    const std::clock_t cpu_start = std::clock();
    const auto start = Clock::now();
    TSParser* parser = ts_parser_new();
    for (const fs::path& file : files) {
      const std::string bytes = read(file);
      lines += static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
      ts_parser_set_language(parser, grammar_for(lang, file));
      TSTree* tree = ts_parser_parse_string(parser, nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
      for (int w = 0; w < walks; ++w) walked_nodes += walk(tree);
      ts_tree_delete(tree);
    }
    ts_parser_delete(parser);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds < best) {
      best = seconds;
      cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    }
  }
  return best;
}

// `cmark` over `files`, a batch per process; the wall time and the peak
// resident memory of the largest process.
double cmark_parse(const std::vector<fs::path>& files, size_t& lines, long& peak_kib) {
  constexpr size_t kBatch = 2000;
  lines = 0;
  for (const fs::path& file : files) {
    const std::string bytes = read(file);
    lines += static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  const auto start = Clock::now();
  for (size_t at = 0; at < files.size(); at += kBatch) {
    process::Command command{"cmark", {}, fs::current_path(), {}};
    if (fs::exists("/usr/bin/time")) command = {"/usr/bin/time", {"-f", "cmark-peak-kib=%M", "cmark"}, fs::current_path(), {}};
    for (size_t i = at; i < std::min(files.size(), at + kBatch); ++i) command.args.push_back(files[i].string());
    auto r = process::run(command);
    if (!r.ok() || !r->status.success()) {
      std::fprintf(stderr, "cmark failed: %s\n", r.ok() ? r->err.c_str() : r.error().message().c_str());
      std::exit(1);
    }
    if (const size_t p = r->err.rfind("cmark-peak-kib="); p != std::string::npos)
      peak_kib = std::max(peak_kib, std::atol(r->err.c_str() + p + std::string("cmark-peak-kib=").size()));
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The file nodes of a snapshot as paths below the tree.
std::vector<fs::path> analysed_files(const std::string& lang, const jsonio::Value& snapshot, const fs::path& tree) {
  std::vector<fs::path> files;
  for (const auto& node : snapshot["languages"][lang]["graphs"]["files"]["nodes"]) {
    if (node["kind"] != "file") continue;
    const std::string id = node["id"].get<std::string>();
    files.push_back(tree / id.substr(std::string("{target}/").size()));
  }
  return files;
}

void print_report(const char* what, const ReportRun& run, double parse, double parse_cpu) {
  std::printf("  vorlix report, %-22s %.3f s, peak RSS %6.1f MiB, ratio %.2f\n", what, run.seconds,
              static_cast<double>(run.peak_kib) / 1024.0, run.seconds / parse);
  if (run.cpu_seconds >= 0 && parse_cpu > 0) {
    std::printf("      processor time %.2f s, ratio %.2f to the bare parse's\n", run.cpu_seconds,
                run.cpu_seconds / parse_cpu);
  }
  for (const auto& stage : run.snapshot["timings"]) {
    std::printf("      %-22s %6lld ms  %s\n", stage["stage"].get<std::string>().c_str(),
                static_cast<long long>(stage["ms"].get<std::int64_t>()), stage["detail"].get<std::string>().c_str());
  }
}

bool is_language(std::string_view word) {
  for (std::string_view lang : {"python", "js", "ts", "go", "c", "cpp", "csharp", "rust", "md"}) {
    if (word == lang) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const std::string lang = argc > arg && is_language(argv[arg]) ? argv[arg++] : "python";
  const fs::path tree = argc > arg ? fs::path(argv[arg]) : default_tree(lang);
  const bool markdown = lang == "md";
  const int runs = argc > arg + 1 ? std::max(1, std::atoi(argv[arg + 1])) : 5;
  const fs::path scratch = fs::temp_directory_path() / ("vorlix-bench-pipeline-" + std::to_string(::getpid()));
  fs::create_directories(scratch);

  // The measurements take turns, so that a busy moment of the machine does
  // not fall on one of them alone; each keeps its best run.
  ReportRun files_only, with_functions;
  files_only.seconds = with_functions.seconds = 1e30;
  double parse = 1e30, parse_walk = 1e30, parse_cpu = 0, walk_cpu = 0;
  size_t lines = 0;
  long cmark_peak_kib = 0;
  std::vector<fs::path> files;
  for (int run = 0; run < runs; ++run) {
    ReportRun a = report(lang, tree, scratch / "snapshot.json", false);
    if (files.empty()) files = analysed_files(lang, a.snapshot, tree);
    if (a.seconds < files_only.seconds) files_only = std::move(a);
    if (markdown) {
      parse = std::min(parse, cmark_parse(files, lines, cmark_peak_kib));
    } else {
      double cpu = 0;
      if (const double t = bare_parse(lang, files, 1, lines, cpu); t < parse) {
        parse = t;
        parse_cpu = cpu;
      }
      parse_walk = std::min(parse_walk, bare_parse(lang, files, 1, lines, walk_cpu, 1));
    }
    ReportRun b = report(lang, tree, scratch / "snapshot.json", true);
    if (b.seconds < with_functions.seconds) with_functions = std::move(b);
  }

  std::printf("%s (%s): %zu files, %zu lines (best of %d runs each)\n", tree.c_str(), lang.c_str(), files.size(), lines, runs);
  if (markdown) {
    std::printf("  cmark, one process for all files      %.3f s, peak RSS %6.1f MiB\n", parse,
                static_cast<double>(cmark_peak_kib) / 1024.0);
  } else {
    std::printf("  tree-sitter bare parse                %.3f s (processor time %.2f s)\n", parse, parse_cpu);
    std::printf("  bare parse and one full cursor walk   %.3f s\n", parse_walk);
  }
  print_report("files level", files_only, parse, parse_cpu);
  print_report("files and functions", with_functions, parse, parse_cpu);
  fs::remove_all(scratch);
  return markdown || walked_nodes != 0 ? 0 : 1;
}
