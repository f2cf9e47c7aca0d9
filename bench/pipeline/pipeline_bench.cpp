// `vorlix report` on a real source tree of one language (by default Python,
// on the standard library of the machine's Python) against tree-sitter's bare
// parse of the very files the report analysed: read each file, parse it with
// the grammar the plugin uses for it, drop the tree.
//
//   bench_pipeline [OPTION...] [LANG] [TREE] [RUNS]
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
// parse (wall and processor time), and the report's own stage timings. The
// report runs with the files level alone and with the functions level; a
// parse followed by one full walk of each tree is printed for scale. Then a
// memory table: for the tree and for each number of copies asked for, the
// files and function units analysed, the peak resident memory of both
// levels and their ratio, and the size of the functions-level JSON.
//
// Options:
//   --copies N,N,...  also measure memory on N copies of the tree side by side
//                     in a scratch folder (hard links where the file system
//                     allows), one report of each level per count
//   --config K=V      passed to every report (repeatable), as in
//                     --config plugins.python.ignore.tests=false
//   --vorlix PATH     the program to measure (default: this build's vorlix),
//                     so an older build can be measured the same way
//   --callgrind       also count the instructions (valgrind's callgrind) of
//                     the functions-level report and of the bare parse, and
//                     print their ratio; the machine's load does not move it
//
// `bench_pipeline --bare-parse LANG LIST` parses the files listed one a line
// in LIST once and exits: the bare parse that --callgrind counts.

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

struct Options {
  std::string lang = "python";
  fs::path tree;
  int runs = 5;
  std::vector<int> copies;
  std::vector<std::string> config;
  std::string vorlix = VORLIX_BINARY;
  bool callgrind = false;
};

// What the bench reads from a written snapshot, without holding it as a
// value (a functions-level snapshot of a large tree runs to gigabytes as
// a value): the stage timings, the number of nodes of each level of the
// language, and the ids of the files level's nodes of kind "file".
struct SnapshotFacts {
  struct Stage {
    std::string stage;
    long long ms = 0;
    std::string detail;
  };
  std::vector<Stage> timings;
  size_t file_nodes = 0;
  size_t function_nodes = 0;
  std::vector<std::string> file_ids;
};

// Follows the path of keys and array positions down the document and
// collects SnapshotFacts on the way. `path_` holds, per open container, the
// current key of an object or "[" for an array.
class FactsReader : public nlohmann::json_sax<jsonio::Value> {
 public:
  FactsReader(std::string lang, SnapshotFacts& facts) : lang_(std::move(lang)), facts_(facts) {}

  bool null() override { return store(""); }
  bool boolean(bool) override { return store(""); }
  bool number_integer(number_integer_t v) override { return number(static_cast<long long>(v)); }
  bool number_unsigned(number_unsigned_t v) override { return number(static_cast<long long>(v)); }
  bool number_float(number_float_t, const string_t&) override { return store(""); }
  bool string(string_t& s) override { return store(s); }
  bool binary(binary_t&) override { return store(""); }
  bool start_object(std::size_t) override {
    if (at_node_list()) node_ = {};
    if (at_timings()) facts_.timings.emplace_back();
    path_.emplace_back();
    return true;
  }
  bool key(string_t& k) override {
    path_.back() = k;
    return true;
  }
  bool end_object() override {
    path_.pop_back();
    if (at_node_list()) {
      if (path_[3] == "files") {
        ++facts_.file_nodes;
        if (node_.kind == "file") facts_.file_ids.push_back(node_.id);
      } else if (path_[3] == "functions") {
        ++facts_.function_nodes;
      }
    }
    return true;
  }
  bool start_array(std::size_t) override {
    path_.emplace_back("[");
    return true;
  }
  bool end_array() override {
    path_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // languages/<lang>/graphs/<level>/nodes/[: a node object opens or closes.
  bool at_node_list() const {
    return path_.size() == 6 && path_[0] == "languages" && path_[1] == lang_ && path_[2] == "graphs" &&
           path_[4] == "nodes" && path_[5] == "[";
  }
  bool at_timings() const { return path_.size() == 2 && path_[0] == "timings" && path_[1] == "["; }

  bool store(std::string_view s) {
    const size_t n = path_.size();
    if (n == 7 && path_[0] == "languages" && path_[1] == lang_ && path_[2] == "graphs" && path_[4] == "nodes" &&
        path_[5] == "[") {
      if (path_[6] == "id") node_.id = s;
      if (path_[6] == "kind") node_.kind = s;
    }
    if (n == 3 && path_[0] == "timings" && path_[1] == "[") {
      if (path_[2] == "stage") facts_.timings.back().stage = s;
      if (path_[2] == "detail") facts_.timings.back().detail = s;
    }
    return true;
  }
  bool number(long long v) {
    if (path_.size() == 3 && path_[0] == "timings" && path_[1] == "[" && path_[2] == "ms") facts_.timings.back().ms = v;
    return store("");
  }

  struct Node {
    std::string id, kind;
  };

  std::string lang_;
  SnapshotFacts& facts_;
  std::vector<std::string> path_;
  Node node_;
};

SnapshotFacts snapshot_facts(const std::string& lang, const fs::path& json) {
  SnapshotFacts facts;
  std::ifstream in(json, std::ios::binary);
  FactsReader reader(lang, facts);
  if (!jsonio::Value::sax_parse(in, &reader)) {
    std::fprintf(stderr, "cannot read the snapshot %s\n", json.c_str());
    std::exit(1);
  }
  return facts;
}

struct ReportRun {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time, from /usr/bin/time
  long peak_kib = 0;
  std::uintmax_t json_bytes = 0;
  SnapshotFacts facts;
};

std::vector<std::string> report_args(const Options& o, const fs::path& tree, const fs::path& out, bool functions) {
  std::vector<std::string> args = {"report",       tree.string(), "--plugins",    o.lang,       "--output.json.path",
                                   out.string(),   "--git.branch", "bench",        "--git.commit", "000000000000",
                                   "--git.dirty-files", "0"};
  for (const std::string& c : o.config) {
    args.push_back("--config");
    args.push_back(c);
  }
  if (functions) {
    args.push_back("--config");
    args.push_back("plugins.base.levels.functions=true");
  }
  return args;
}

void must_succeed(const error::Result<process::Output>& r, const char* what) {
  if (!r.ok() || !r->status.success()) {
    std::fprintf(stderr, "%s failed: %s\n", what, r.ok() ? r->err.c_str() : r.error().message().c_str());
    std::exit(1);
  }
}

// One `vorlix report`, its wall time and its peak resident memory. The peak
// is taken by /usr/bin/time, which starts vorlix from a small process: a
// child spawned straight from this one would count this process's own
// memory as its high-water mark.
ReportRun report(const Options& o, const fs::path& tree, const fs::path& out, bool functions) {
  const bool timed = fs::exists("/usr/bin/time");
  process::Command command{o.vorlix, report_args(o, tree, out, functions), out.parent_path(), {}};
  if (timed) {
    command.args.insert(command.args.begin(), {"-f", "vorlix-cpu=%U %S vorlix-peak-kib=%M", o.vorlix});
    command.program = "/usr/bin/time";
  }
  const auto start = Clock::now();
  auto r = process::run(command);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  must_succeed(r, "vorlix report");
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
  return {seconds, cpu, peak, fs::file_size(out), snapshot_facts(o.lang, out)};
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
    must_succeed(r, "cmark");
    if (const size_t p = r->err.rfind("cmark-peak-kib="); p != std::string::npos)
      peak_kib = std::max(peak_kib, std::atol(r->err.c_str() + p + std::string("cmark-peak-kib=").size()));
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The file nodes of a snapshot as paths below the tree.
std::vector<fs::path> analysed_files(const SnapshotFacts& facts, const fs::path& tree) {
  std::vector<fs::path> files;
  for (const std::string& id : facts.file_ids) files.push_back(tree / id.substr(std::string("{target}/").size()));
  return files;
}

void print_report(const char* what, const ReportRun& run, double parse, double parse_cpu) {
  std::printf("  vorlix report, %-22s %.3f s, peak RSS %6.1f MiB, ratio %.2f\n", what, run.seconds,
              static_cast<double>(run.peak_kib) / 1024.0, run.seconds / parse);
  if (run.cpu_seconds >= 0 && parse_cpu > 0) {
    std::printf("      processor time %.2f s, ratio %.2f to the bare parse's\n", run.cpu_seconds,
                run.cpu_seconds / parse_cpu);
  }
  for (const auto& stage : run.facts.timings) {
    std::printf("      %-22s %6lld ms  %s\n", stage.stage.c_str(), stage.ms, stage.detail.c_str());
  }
}

bool is_language(std::string_view word) {
  for (std::string_view lang : {"python", "js", "ts", "go", "c", "cpp", "csharp", "rust", "md"}) {
    if (word == lang) return true;
  }
  return false;
}

// `count` copies of `tree` side by side under `into` ("1", "2", ...):
// directories made, files hard-linked (copied where links fail), symbolic
// links left out.
void make_copies(const fs::path& tree, int count, const fs::path& into) {
  for (int c = 1; c <= count; ++c) {
    const fs::path root = into / std::to_string(c);
    fs::create_directories(root);
    for (auto it = fs::recursive_directory_iterator(tree); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path to = root / fs::relative(it->path(), tree);
      if (it->is_symlink()) continue;
      if (it->is_directory()) {
        fs::create_directories(to);
      } else if (it->is_regular_file()) {
        std::error_code ec;
        fs::create_hard_link(it->path(), to, ec);
        if (ec) fs::copy_file(it->path(), to);
      }
    }
  }
}

// The instructions a command executes, by callgrind's count.
unsigned long long instructions(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  const fs::path out = dir / "callgrind.out";
  process::Command command{"valgrind", {"--tool=callgrind", "--callgrind-out-file=" + out.string(), program}, dir, {}};
  command.args.insert(command.args.end(), args.begin(), args.end());
  must_succeed(process::run(command), "valgrind");
  const std::string text = read(out);
  fs::remove(out);
  for (std::string_view key : {"\nsummary: ", "\ntotals: "}) {
    if (const size_t at = text.find(key); at != std::string::npos) {
      return std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
    }
  }
  std::fprintf(stderr, "no instruction count in callgrind's output\n");
  std::exit(1);
}

int bare_parse_main(const std::string& lang, const fs::path& list) {
  std::ifstream in(list);
  std::vector<fs::path> files;
  for (std::string line; std::getline(in, line);) files.emplace_back(line);
  size_t lines = 0;
  double cpu = 0;
  bare_parse(lang, files, 1, lines, cpu);
  return 0;
}

Options parse_options(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", argv[i]);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--copies") {
      const std::string list = value();
      for (size_t at = 0; at < list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        o.copies.push_back(std::max(1, std::atoi(list.substr(at, comma - at).c_str())));
        at = comma + 1;
      }
    } else if (a == "--config") {
      o.config.push_back(value());
    } else if (a == "--vorlix") {
      o.vorlix = fs::absolute(value()).string();
    } else if (a == "--callgrind") {
      o.callgrind = true;
    } else {
      positional.emplace_back(a);
    }
  }
  size_t p = 0;
  if (p < positional.size() && is_language(positional[p])) o.lang = positional[p++];
  o.tree = p < positional.size() ? fs::path(positional[p++]) : default_tree(o.lang);
  if (p < positional.size()) o.runs = std::max(1, std::atoi(positional[p].c_str()));
  std::error_code ec;
  const fs::path given = o.tree;
  o.tree = fs::canonical(given, ec);
  if (ec) {
    std::fprintf(stderr, "usage: bench_pipeline [--copies N,N,...] [--config K=V] [--vorlix PATH] [--callgrind] [LANG] [TREE] [RUNS]\n"
                         "no tree at %s: %s\n", given.c_str(), ec.message().c_str());
    std::exit(2);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--bare-parse") return bare_parse_main(argv[2], argv[3]);
  const Options o = parse_options(argc, argv);
  const std::string& lang = o.lang;
  const fs::path& tree = o.tree;
  const bool markdown = lang == "md";
  const int runs = o.runs;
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
    ReportRun a = report(o, tree, scratch / "snapshot.json", false);
    if (files.empty()) files = analysed_files(a.facts, tree);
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
    ReportRun b = report(o, tree, scratch / "snapshot.json", true);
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

  // Memory by the number of copies of the tree.
  std::printf("\n  copies   files    units   files level   functions level   ratio   functions JSON\n");
  auto row = [](int copies, const ReportRun& f, const ReportRun& u) {
    std::printf("  %6d %7zu %8zu   %7.1f MiB       %7.1f MiB   %5.2f   %9.1f MiB\n", copies, f.facts.file_nodes,
                u.facts.function_nodes, static_cast<double>(f.peak_kib) / 1024.0,
                static_cast<double>(u.peak_kib) / 1024.0,
                static_cast<double>(u.peak_kib) / static_cast<double>(std::max(1L, f.peak_kib)),
                static_cast<double>(u.json_bytes) / (1024.0 * 1024.0));
  };
  row(1, files_only, with_functions);
  std::fflush(stdout);
  for (int copies : o.copies) {
    if (copies == 1) continue;
    const fs::path copied = scratch / ("copies-" + std::to_string(copies));
    make_copies(tree, copies, copied);
    const ReportRun f = report(o, copied, scratch / "snapshot.json", false);
    const ReportRun u = report(o, copied, scratch / "snapshot.json", true);
    row(copies, f, u);
    std::fflush(stdout);
    fs::remove_all(copied);
  }

  if (o.callgrind && !markdown) {
    const fs::path list = scratch / "files.txt";
    {
      std::ofstream out(list);
      for (const fs::path& f : files) out << f.string() << '\n';
    }
    const unsigned long long bare = instructions(fs::canonical("/proc/self/exe").string(), {"--bare-parse", lang, list.string()}, scratch);
    const unsigned long long full = instructions(o.vorlix, report_args(o, tree, scratch / "snapshot.json", true), scratch);
    std::printf("\n  instructions (callgrind): bare parse %.3f G, functions-level report %.3f G, ratio %.2f\n",
                static_cast<double>(bare) / 1e9, static_cast<double>(full) / 1e9,
                static_cast<double>(full) / static_cast<double>(bare));
  }
  fs::remove_all(scratch);
  return markdown || walked_nodes != 0 ? 0 : 1;
}
