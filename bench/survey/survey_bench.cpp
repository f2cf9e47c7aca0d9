// What counting the files of the languages detected by markers adds to the
// one walk that counts C and C++ sources before languages are chosen.
//
//   bench_survey [TREE…] (default: Go's source tree)
//
// For each tree, the median of 15 warm runs, taken in turn, of: the walk counting C and C++
// sources alone; the same walk counting also the files of JavaScript,
// TypeScript, Python, Go and Rust (as a tree holding none of their markers
// asks); and, for scale, one language's own source walk.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/config/tree_survey.hpp"
#include "plugins/languages/go/plugin.hpp"
#include "plugins/languages/javascript/plugin.hpp"
#include "plugins/languages/python/plugin.hpp"
#include "plugins/languages/rust/plugin.hpp"
#include "plugins/languages/typescript/plugin.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/languages/shared/table.hpp"
#include "plugins/walker/source_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;

template <class Fn>
double elapsed_ms(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> trees(argv + 1, argv + argc);
  if (trees.empty()) trees.emplace_back("/usr/lib/go-1.19/src");
  cli::config::PluginTables tables;
  for (const char* lang : {"c", "cpp", "csharp", "go", "js", "md", "python", "rust", "ts"}) {
    tables.emplace(lang, plugins::config::builtin_copy(*plugins::config::chain_of_plugin(lang)));
  }
  const api::WalkOptions walk;
  for (const std::string& tree : trees) {
    if (!std::filesystem::is_directory(tree)) {
      std::printf("%s: no such folder, skipped\n", tree.c_str());
      continue;
    }
    // Each language's files as its graph reads them, as the program counts
    // them.
    std::vector<cli::config::LanguageToCount> unmarked;
    for (const api::LanguagePlugin* plugin : {&plugins::go::plugin(), &plugins::javascript::plugin(),
                                              &plugins::python::plugin(), &plugins::rust::plugin(),
                                              &plugins::typescript::plugin()}) {
      unmarked.push_back({std::string(plugin->name()), {}, plugin->graph_reads(tree, walk)});
    }
    cli::config::TreeSurvey sources, all;
    const std::vector<std::string> c_skip = plugins::shared::string_list(tables.at("c"), "skip_dirs");
    const std::vector<std::string> c_ext = plugins::shared::string_list(tables.at("c"), "extensions");
    std::size_t c_files = 0;
    // One walk each to warm the file system's caches, then the three in
    // turn, so that a drift of the machine's speed reaches all three alike.
    std::vector<double> alone_ms, with_ms, one_ms;
    for (int i = 0; i < kRuns + 1; ++i) {
      const double a = elapsed_ms([&] { sources = cli::config::survey_tree(tables, {}, true, tree, walk); });
      const double w = elapsed_ms([&] { all = cli::config::survey_tree(tables, unmarked, true, tree, walk); });
      const double o = elapsed_ms([&] {
        c_files = plugins::walker::source_files(tree, c_skip, {true, true, true}, c_ext).size();
      });
      if (i == 0) continue;
      alone_ms.push_back(a);
      with_ms.push_back(w);
      one_ms.push_back(o);
    }
    const double alone = median(alone_ms), with = median(with_ms), one = median(one_ms);
    std::size_t counted = 0;
    for (const auto& language : all.unmarked) {
      for (std::size_t n : language.counts) counted += n;
    }
    std::printf("%s\n", tree.c_str());
    std::printf("  %-52s %8.2f ms  (%zu C, %zu C++ sources)\n", "C and C++ sources alone", alone,
                sources.sources->c, sources.sources->cpp);
    std::printf("  %-52s %8.2f ms  (+%zu files of 5 languages, %+.1f%%)\n",
                "C and C++ sources and 5 languages' files", with, counted, (with / alone - 1) * 100);
    std::printf("  %-52s %8.2f ms  (%zu files)\n", "C's own source walk, for scale", one, c_files);
  }
  return 0;
}
