// The Python plugin over a generated project: 40 packages of 50 modules, each
// module ~120 lines with absolute, relative and external imports. Figures:
// the import graph (`structure`), the file counts (`metrics`) and the
// function units (`functions`), each for the whole project. And the import
// graph of a project whose pyproject.toml names 8,000 folders as holding
// its packages (`where`, 64 KB), with 150,000 imports of outside modules,
// each of which is looked up below those folders too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "plugins/languages/python/plugin.hpp"

namespace {

namespace fs = std::filesystem;

// The generated tree has packages pkg0 to pkg39, each holding mod0 to mod49 plus an `__init__.py`.
// That makes 40 × 51 = 2,040 Python files, the figure the structure benchmark reports as `files`.
constexpr int kPackages = 40;
constexpr int kModules = 50;

// Each module's imports point at files that exist: the next module in the same package, which
// wraps from mod49 to mod0, and the next package, which wraps from pkg39 to pkg0. So package 3,
// module 49 imports `.mod0`, `..pkg4` and `pkg4.mod1`. The os, json and typing imports stay
// external.
std::string module_text(int package, int module) {
  const std::string p = std::to_string(package);
  const std::string next = std::to_string((module + 1) % kModules);
  const std::string other = std::to_string((package + 1) % kPackages);
  std::string text = "\"\"\"Module " + std::to_string(module) + " of package " + p + ".\"\"\"\n";
  text += "import os\nimport json\nfrom typing import Optional, List\n";
  text += "from . import mod" + next + "\n";
  text += "from .mod" + next + " import helper_a, helper_b\n";
  text += "from ..pkg" + other + " import mod0\n";
  text += "import pkg" + other + ".mod1 as other\n";
  // Eight functions per module, each with a loop, an if/elif/else and a lambda, give the
  // `functions` benchmark several units per file to find.
  for (int f = 0; f < 8; ++f) {
    const std::string n = std::to_string(f);
    text += "\n\ndef helper_" + n + "(items: List[int], limit: Optional[int] = None) -> int:\n"
            "    \"\"\"Sums what is under the limit.\"\"\"\n"
            "    total = 0\n"
            "    for item in items:\n"
            "        if limit is not None and item > limit:\n"
            "            continue\n"
            "        elif item % 2 == 0 or item % 3 == 0:\n"
            "            total += item * 2\n"
            "        else:\n"
            "            total -= (lambda x: x + 1)(item)\n"
            "    return total\n";
  }
  // A method with an import inside a try block, so both a class body and a function-level import
  // appear in every module.
  text += "\n\nclass Service:\n    def run(self, path):\n        try:\n            import csv\n"
          "            with open(path) as f:\n                return json.load(f)\n"
          "        except OSError:\n            return None\n";
  return text;
}

class Project {
 public:
  Project() {
    std::string pattern = (fs::temp_directory_path() / "vorlix-bench-python-XXXXXX").string();
    // `mkdtemp` fills in the XXXXXX of the buffer in place. After the call, `pattern` names the
    // new directory. Any failure aborts, since no benchmark can run without the tree.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::ofstream(root_ / "pyproject.toml") << "[project]\nname = \"bench\"\n";
    for (int p = 0; p < kPackages; ++p) {
      const fs::path dir = root_ / ("pkg" + std::to_string(p));
      fs::create_directories(dir);
      // Every package's `__init__.py` adds one more relative import edge, to mod0.
      std::ofstream(dir / "__init__.py") << "from .mod0 import helper_0\n";
      for (int m = 0; m < kModules; ++m)
        std::ofstream(dir / ("mod" + std::to_string(m) + ".py")) << module_text(p, m);
    }
  }
  ~Project() {
    std::error_code ec;
    // This uses the error_code overload, so a failed cleanup in the destructor is ignored rather
    // than thrown.
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// A function-local static is built on first call and shared by all benchmarks. It is destroyed at
// exit, which removes the temporary tree.
const Project& project() {
  static const Project p;
  return p;
}

// The tree holds 8,000 empty root folders r0 to r7999, plus 1,000 files under `app`, each with 150
// imports of outside modules. That gives 150,000 imports, every one looked up below each root.
constexpr int kBuildRoots = 8000;
constexpr int kRootsFiles = 1000;
constexpr int kOutsideImports = 150;

class RootsProject {
 public:
  RootsProject() {
    std::string pattern = (fs::temp_directory_path() / "vorlix-bench-python-roots-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    // The list is built as quoted TOML strings joined by commas, e.g. `"r0","r1"`, and each named
    // folder is created empty.
    std::string where;
    for (int r = 0; r < kBuildRoots; ++r) {
      where += (r == 0 ? "\"r" : ",\"r") + std::to_string(r) + "\"";
      fs::create_directories(root_ / ("r" + std::to_string(r)));
    }
    std::ofstream(root_ / "pyproject.toml") << "[tool.setuptools.packages.find]\nwhere=[" << where << "]\n";
    // Imports cycle through these eight names by i % 8. Even i writes a plain import, odd i a
    // from-import with its own name; i = 3 gives `from requests import name3`.
    const char* outside[] = {"os", "json", "numpy.linalg", "requests", "yaml", "click", "django.db", "flask"};
    fs::create_directories(root_ / "app");
    // An empty `__init__.py` makes `app` a package.
    std::ofstream(root_ / "app" / "__init__.py");
    for (int f = 0; f < kRootsFiles; ++f) {
      std::ofstream file(root_ / "app" / ("m" + std::to_string(f) + ".py"));
      for (int i = 0; i < kOutsideImports; ++i) {
        const std::string module = outside[i % std::size(outside)];
        if (i % 2 == 0) {
          file << "import " << module << "\n";
        } else {
          file << "from " << module << " import name" << i << "\n";
        }
      }
    }
  }
  ~RootsProject() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

const api::LanguagePlugin& python() { return plugins::python::plugin(); }

// Runs the structure pass once and hands its file nodes to the metrics and functions benchmarks,
// so those time only per-file work.
std::vector<api::Node> file_nodes() {
  const auto graph = python().structure(python().config(), project().root(), api::WalkOptions{});
  return graph->nodes;
}

void BM_Structure(benchmark::State& state) {
  // The config is read once, outside the timed loop.
  const toml::table lang = python().config();
  size_t edges = 0;
  for (auto _ : state) {
    const auto graph = python().structure(lang, project().root(), api::WalkOptions{});
    if (!graph) state.SkipWithError(graph.error().message().c_str());
    edges = graph->edges.size();
    benchmark::DoNotOptimize(edges);
  }
  // `files` is the generated count, not a measured one. `edges` keeps the last iteration's result.
  state.counters["files"] = kPackages * (kModules + 1);
  state.counters["edges"] = static_cast<double>(edges);
  state.SetItemsProcessed(state.iterations() * kPackages * (kModules + 1));
}
BENCHMARK(BM_Structure)->Unit(benchmark::kMillisecond);

void BM_StructureManyBuildRoots(benchmark::State& state) {
  // This static is built when the benchmark first runs, before its timed loop.
  static const RootsProject roots;
  const toml::table lang = python().config();
  for (auto _ : state) {
    const auto graph = python().structure(lang, roots.root(), api::WalkOptions{});
    if (!graph) state.SkipWithError(graph.error().message().c_str());
    benchmark::DoNotOptimize(graph->edges.size());
  }
  state.counters["roots"] = kBuildRoots;
  // Items are imports: 1,000 files × 150 = 150,000 per iteration.
  state.SetItemsProcessed(state.iterations() * kRootsFiles * kOutsideImports);
}
BENCHMARK(BM_StructureManyBuildRoots)->Unit(benchmark::kMillisecond);

void BM_Metrics(benchmark::State& state) {
  const std::vector<api::Node> nodes = file_nodes();
  for (auto _ : state) benchmark::DoNotOptimize(python().metrics(toml::table{}, nodes)->measured);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
}
BENCHMARK(BM_Metrics)->Unit(benchmark::kMillisecond);

void BM_Functions(benchmark::State& state) {
  const std::vector<api::Node> nodes = file_nodes();
  size_t units = 0;
  for (auto _ : state) {
    // `units` keeps the count from the last iteration.
    const auto found = python().functions(toml::table{}, nodes).value();
    units = found.size();
    benchmark::DoNotOptimize(units);
  }
  state.counters["units"] = static_cast<double>(units);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
}
BENCHMARK(BM_Functions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
