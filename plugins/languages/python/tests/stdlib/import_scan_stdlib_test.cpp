// The import scan that enters only statement holders finds exactly what a
// walk over every node finds, on every file of the machine's Python standard
// library. Optimised builds only: it parses some hundred thousand lines.

#include <gtest/gtest.h>

#include <algorithm>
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
using plugins::python::PythonImport;
using plugins::python::structure::Reach;

// The first listed folder that holds os.py, checked in the order written; an empty path makes the
// test skip.
fs::path standard_library() {
  for (const char* candidate : {"/usr/lib/python3.11", "/usr/lib/python3.12", "/usr/lib/python3.13", "/usr/lib/python3.10"}) {
    if (fs::is_regular_file(fs::path(candidate) / "os.py")) return candidate;
  }
  return {};
}

TEST(PythonImportScanStdlib, StatementHoldersFindWhatEveryNodeFinds) {
  const fs::path tree = standard_library();
  if (tree.empty()) GTEST_SKIP() << "no Python standard library under /usr/lib";
  std::vector<fs::path> files;
  std::error_code ec;
  // Errors stop the walk through `ec` instead of throwing, and folders that cannot be read are
  // passed over.
  for (fs::recursive_directory_iterator it(tree, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".py") files.push_back(it->path());
  }
  // Sorting fixes the order, so failures come out in the same sequence from run to run.
  std::sort(files.begin(), files.end());
  auto parser = plugins::shared::Parser::for_grammar(plugins::grammars::by_name("python"));
  ASSERT_TRUE(parser);
  size_t scanned = 0, found = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const plugins::shared::Tree parsed = parser->parse(source).tree;
    // A file the parser gives no tree for is skipped and not counted as scanned.
    if (!parsed) continue;
    const TSNode root = ts_tree_root_node(parsed.get());
    std::vector<PythonImport> narrow, full;
    // The default reach is the narrow scan. The every-node walk is the reference, and both must
    // match element by element, order included.
    plugins::python::structure::imports(root, source, narrow);
    plugins::python::structure::imports(root, source, full, Reach::every_node);
    EXPECT_EQ(narrow, full) << file;
    ++scanned;
    found += full.size();
  }
  // These lower bounds keep a walk that found almost nothing from passing.
  EXPECT_GT(scanned, 100u);
  EXPECT_GT(found, 1000u);
}

}  // namespace
