// The Python import scan over a real tree (by default the standard library
// of the machine's Python): every `.py` file below it is parsed once and
// scanned twice, entering only statement holders (what the plugin does) and
// entering every node. Prints the files, the imports found, the files where
// the two walks disagree (the program fails when there is one) and the time
// each walk took over all files.
//
//   bench_import_scans [TREE]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/python/import_scan.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using plugins::python::PythonImport;
using plugins::python::structure::Reach;

fs::path default_tree() {
  for (const char* candidate : {"/usr/lib/python3.11", "/usr/lib/python3.12", "/usr/lib/python3.10", "/usr/lib/python3.9"}) {
    if (fs::is_directory(candidate)) return candidate;
  }
  return "/usr/lib/python3";
}

std::vector<fs::path> python_files(const fs::path& tree) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(tree, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".py") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path tree = argc > 1 ? fs::path(argv[1]) : default_tree();
  auto parser = plugins::shared::Parser::for_grammar(plugins::grammars::by_name("python"));
  if (!parser) {
    std::fprintf(stderr, "no Python grammar\n");
    return 1;
  }
  size_t files = 0, found = 0, differing = 0;
  Clock::duration narrow{}, full{};
  for (const fs::path& file : python_files(tree)) {
    const std::string source = read(file);
    const plugins::shared::Tree parsed = parser->parse(source).tree;
    if (!parsed) continue;
    ++files;
    const TSNode root = ts_tree_root_node(parsed.get());
    std::vector<PythonImport> by_statements, by_nodes;
    auto start = Clock::now();
    plugins::python::structure::imports(root, source, by_statements);
    narrow += Clock::now() - start;
    start = Clock::now();
    plugins::python::structure::imports(root, source, by_nodes, Reach::every_node);
    full += Clock::now() - start;
    found += by_nodes.size();
    if (by_statements != by_nodes) {
      ++differing;
      std::printf("  differs: %s (%zu against %zu imports)\n", file.c_str(), by_statements.size(), by_nodes.size());
    }
  }
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("%s: %zu files, %zu imports, %zu files where the walks differ\n", tree.c_str(), files, found, differing);
  std::printf("  statement holders only  %8.1f ms\n  every node              %8.1f ms\n", ms(narrow), ms(full));
  return differing == 0 ? 0 : 1;
}
