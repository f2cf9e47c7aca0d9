// The measuring engine against tree-sitter's bare parse of the same files, per
// language: a generated corpus of about 4 MB in files of about 20 KB (or, with
// a directory argument, the files below it with the languages' extensions).
// For each language it prints the time of a bare parse (parse and delete the
// tree), of `engine::file_metrics` and of `engine::function_units` over every
// file, and the engine's ratios to the bare parse. Times are the thread's CPU
// time, the best of seven rounds in which the three runs alternate, so that
// a busy machine disturbs them alike.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

#include <tree_sitter/api.h>

#include "corpus.hpp"
#include "plugins/languages/c/dialect.hpp"
#include "plugins/languages/cpp/dialect.hpp"
#include "plugins/languages/csharp/dialect.hpp"
#include "plugins/languages/ecmascript/dialect.hpp"
#include "plugins/languages/go/dialect.hpp"
#include "plugins/languages/python/dialect.hpp"
#include "plugins/languages/rust/dialect.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 7;
constexpr std::size_t kCorpusBytes = 4 << 20;
constexpr std::size_t kFileBytes = 20 << 10;

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The best CPU time of each run over the rounds, the runs alternating.
std::vector<double> best_of(const std::vector<std::function<void()>>& runs) {
  std::vector<double> best(runs.size(), 1e300);
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const double start = cpu_seconds();
      runs[i]();
      best[i] = std::min(best[i], cpu_seconds() - start);
    }
  }
  return best;
}

std::vector<std::string> files_below(const fs::path& root, const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       it != end; it.increment(ec)) {
    if (ec || !it->is_regular_file(ec)) continue;
    const std::string ext = it->path().extension().string();
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    files.push_back(std::move(text).str());
  }
  return files;
}

template <class D>
void run_language(const char* name, const D& dialect, const std::vector<std::string>& files) {
  std::size_t bytes = 0;
  for (const auto& f : files) bytes += f.size();
  if (files.empty()) {
    std::printf("%-8s no files\n", name);
    return;
  }

  std::size_t with_errors = 0;
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, dialect.language);
  for (const auto& f : files) {
    TSTree* tree = ts_parser_parse_string(parser, nullptr, f.data(), static_cast<std::uint32_t>(f.size()));
    if (ts_node_has_error(ts_tree_root_node(tree))) ++with_errors;
    ts_tree_delete(tree);
  }

  volatile double sink = 0;
  std::size_t units = 0;
  const std::vector<double> best = best_of({
      [&] {
        for (const auto& f : files) {
          TSTree* tree =
              ts_parser_parse_string(parser, nullptr, f.data(), static_cast<std::uint32_t>(f.size()));
          sink = sink + ts_node_child_count(ts_tree_root_node(tree));
          ts_tree_delete(tree);
        }
      },
      [&] {
        for (const auto& f : files) sink = sink + plugins::engine::file_metrics(f, dialect)->sloc;
      },
      [&] {
        units = 0;
        for (const auto& f : files) units += plugins::engine::function_units(f, dialect).size();
      },
  });
  ts_parser_delete(parser);
  const double parse = best[0];
  const double metrics = best[1];
  const double functions = best[2];
  std::printf("%-8s %6.2f MB %5zu files %6zu units %3zu with errors | parse %8.1f ms | file_metrics %8.1f ms  x%.2f"
              " | function_units %8.1f ms  x%.2f\n",
              name, static_cast<double>(bytes) / (1 << 20), files.size(), units, with_errors, parse * 1e3,
              metrics * 1e3, metrics / parse, functions * 1e3, functions / parse);
}

}  // namespace

int main(int argc, char** argv) {
  namespace ecma = plugins::ecmascript::dialect;
  const bool real = argc > 1;
  const auto corpus = [&](const char* language, std::vector<std::string> extensions) {
    return real ? files_below(argv[1], extensions) : bench::generated_corpus(language, kCorpusBytes, kFileBytes);
  };
  std::printf("%s\n", real ? argv[1] : "generated corpus");
  run_language("c", plugins::c::dialect::build(), corpus("c", {".c", ".h"}));
  run_language("cpp", plugins::cpp::dialect::build(), corpus("cpp", {".cpp", ".cc", ".hpp", ".hh"}));
  run_language("csharp", plugins::csharp::dialect::build(), corpus("csharp", {".cs"}));
  run_language("go", plugins::go::dialect::build(), corpus("go", {".go"}));
  run_language("js", ecma::javascript(), corpus("js", {".js", ".mjs", ".cjs"}));
  run_language("ts", ecma::typescript(), corpus("ts", {".ts"}));
  run_language("tsx", ecma::tsx(), corpus("tsx", {".tsx"}));
  run_language("python", plugins::python::dialect::build(), corpus("python", {".py"}));
  run_language("rust", plugins::rust::dialect::build(), corpus("rust", {".rs"}));
  return 0;
}
