#include "plugins/languages/ecmascript/outside_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/ecmascript/graph.hpp"
#include "plugins/languages/shared/tests/log_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

// A tree, what the language's graph is built with, and what the build says.
struct PassedOverCase {
  const char* name;
  std::vector<std::string> files;  // paths below the tree; "src/" alone makes an empty src
  bool typescript = true;
  bool skip_tests = true;
  std::vector<std::string> ignore = {};
  // The warning's text after "⚠ <lang>: " up to " → ", and after " → ";
  // none when `left_out` is empty.
  std::string left_out;
  std::string way_in;
};

// Where the analysed folder holds a src that holds no file of the language,
// the files of the language elsewhere are counted in one warning, as a run
// of their folder would read them, with the folder to analyse; a src that
// holds one (a test file too), or none at all, leaves nothing to say.
TEST(EcmaPassedOver, FilesOutsideAnEmptySourceRootAreToldWithTheWayIn) {
  const std::vector<PassedOverCase> cases = {
      {"ts beside a src of C++",
       {"tsconfig.json", "src/lib.cpp", "ts/builder.ts", "ts/flexbuffers/reference.ts", "ts/types.d.ts",
        "tests/ts/builder_test.ts", "ts/node_modules/dep/index.ts", "ts/app.config.ts", "ts/gen/x.test.ts"},
       true, true, {},
       "3 files left out (3 .ts), e.g. ts/builder.ts",
       "analyse ts with `--plugins ts` (it holds no tsconfig.json)"},
      {"test files counted where the run keeps them",
       {"src/lib.cpp", "ts/a.ts", "tests/ts/a_test.ts"}, true, false, {},
       "2 files left out (2 .ts), e.g. tests/ts/a_test.ts",
       "analyse each of tests/ts and ts (with `--plugins ts` where a folder holds no tsconfig.json)"},
      {"several folders, one with its marker and a src of its own",
       {"src/", "a/x.ts", "b/lib/y.tsx", "b/lib/z/w.mts", "c/tsconfig.json", "c/src/v.ts", "d/e.ts", "r.ts"}, true,
       true, {},
       "6 files left out (4 .ts, 1 .tsx, 1 .mts), e.g. a/x.ts",
       "analyse each of a, b/lib, c and 1 more (with `--plugins ts` where a folder holds no tsconfig.json)"},
      {"a folder that holds the marker needs no --plugins",
       {"src/main.go", "web/package.json", "web/app.js", "web/lib/util.mjs"}, false, true, {},
       "2 files left out (1 .js, 1 .mjs), e.g. web/app.js", "analyse web"},
      {"files beside src alone", {"src/a.c", "index.ts", "main.ts"}, true, true, {},
       "2 files left out (2 .ts), e.g. index.ts", "no run of this folder reads them (no setting widens the walk)"},
      {"the ignore globs leave them out", {"src/a.c", "ts/a.ts"}, true, true, {"ts/**"}, "", ""},
      {"declaration files counted, but no example and no folder of theirs",
       {"src/a.c", "js/a.d.ts", "js/b.d.ts", "ts/a.ts"}, true, true, {},
       "3 files left out (3 .ts), e.g. ts/a.ts", "analyse ts with `--plugins ts` (it holds no tsconfig.json)"},
      {"declaration files alone", {"src/a.c", "types/a.d.ts", "types/b.d.ts"}, true, true, {}, "", ""},
      {"only test files", {"src/a.c", "ts/a.test.ts", "__tests__/b.ts"}, true, true, {}, "", ""},
      {"src holds one", {"src/a.ts", "ts/b.ts"}, true, true, {}, "", ""},
      {"src holds a test file alone", {"src/a.test.ts", "ts/b.ts"}, true, true, {}, "", ""},
      {"no src", {"lib/a.c", "ts/b.ts"}, true, true, {}, "", ""},
      {"no file of the language", {"src/a.c", "README.md"}, true, true, {}, "", ""},
  };
  const std::vector<std::string> js_ext = {"js", "jsx", "mjs", "cjs"};
  const std::vector<std::string> ts_ext = {"ts", "tsx", "mts", "cts"};
  const std::vector<std::string> ts_order = {"ts", "tsx", "mts", "cts", "js", "jsx"};
  const std::vector<std::string> declarations = {".d.ts", ".d.mts", ".d.cts"};
  const std::vector<std::string> no_declarations;
  for (const PassedOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    const shared_test::TempTree tree;
    for (const std::string& file : c.files) {
      if (file.ends_with('/')) {
        std::filesystem::create_directories(tree.root() / file);
      } else {
        tree.file(file, "export const x = 1;\n");
      }
    }
    const std::vector<std::string> markers = {c.typescript ? "tsconfig.json" : "package.json"};
    const plugins::ecmascript::structure::Options options{
        .walk_extensions = c.typescript ? ts_ext : js_ext,
        .candidate_extensions = c.typescript ? ts_order : js_ext,
        .skip_tests = c.skip_tests,
        .switches = {},
        .ignore_paths = c.ignore,
        .markers = markers,
        .declaration_suffixes = c.typescript ? declarations : no_declarations};
    std::size_t nodes = 0;
    const std::string said = shared_test::logged_while([&] {
      auto graph = c.typescript ? plugins::ecmascript::structure::build_ts(tree.root(), options)
                                : plugins::ecmascript::structure::build_js(tree.root(), options);
      ASSERT_TRUE(graph) << graph.error().message();
      nodes = graph->nodes.size();
    });
    if (c.left_out.empty()) {
      EXPECT_EQ(said.find("left out"), std::string::npos) << said;
      continue;
    }
    const std::string lang = c.typescript ? "ts" : "js";
    EXPECT_EQ(said, "⚠ " + lang + ": " + c.left_out + ": the analysed folder " + tree.root().string() +
                        " holds src, the one folder " + lang + " reads there, and src holds none of them → " +
                        c.way_in + "\n");
    EXPECT_EQ(nodes, 0U);  // the graph reads src alone still
  }
}

}  // namespace
