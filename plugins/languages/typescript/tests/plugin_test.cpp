/*
 * Exercises the TypeScript plugin through its public interface. Each test that touches files
 * builds its own TempTree and names nodes by `tree.path`, so ids match what the walker would list.
 * The tests cover per-file grammar choice, measurement, parses over budget, detection, levels,
 * configured extensions and a file name that is not valid UTF-8.
 */
#include "plugins/languages/typescript/plugin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "plugins/languages/ecmascript/choice.hpp"
#include "plugins/languages/shared/tests/invalid_name.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace ecma = plugins::ecmascript;

// The table pins the rule: only a final path component ending in lower-case ".tsx" selects TSX; an
// upper-case suffix, a bare "tsx" or a ".tsx" folder does not.
TEST(TypeScriptPlugin, GrammarPerFile) {
  const struct {
    const char* path;
    bool tsx;
  } cases[] = {
      {"/w/src/a.tsx", true},   {"/w/src/a.TSX", false}, {"/w/src/a.ts", false},
      {"/w/src/tsx", false},    {"/w/src.tsx/a", false}, {"/w/src/a.d.tsx", true},
      {"/w/src/\xff.tsx", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ecma::is_tsx(c.path), c.tsx) << c.path;
    // Dialects are compared by address, so each dialect must be a single shared object.
    EXPECT_EQ(&ecma::typescript_dialect_for(c.path), c.tsx ? &ecma::dialect::tsx() : &ecma::dialect::typescript());
  }
}

// File nodes of the tree's files, in the order given.
std::vector<api::Node> ts_file_nodes(const shared_test::TempTree& tree, std::initializer_list<const char*> files) {
  // Only `id` and `kind` are set; everything else keeps its default.
  std::vector<api::Node> nodes;
  for (const char* file : files) {
    nodes.emplace_back();
    nodes.back().id = tree.path(file);
    nodes.back().kind = "file";
  }
  return nodes;
}

// The grammar shows in what is measured: a generic arrow is one function in
// TypeScript and a JSX element in TSX.
TEST(TypeScriptPlugin, MeasuresEachFileWithItsGrammar) {
  shared_test::TempTree tree;
  // The same text goes to both files; "b.TSX" is parsed as TypeScript, not TSX, per the table
  // above.
  const std::string text = "const id = <T,>(x: T) => x;\nconst e = <div>{1}</div>;\n";
  tree.file("a.tsx", text);
  tree.file("b.TSX", text);
  const api::LanguagePlugin& ts = plugins::typescript::plugin();
  const std::vector<api::Node> nodes = ts_file_nodes(tree, {"a.tsx", "b.TSX"});
  const auto units = ts.functions(ts.config(), nodes).value();
  const auto in = [&](const std::string& file) {
    return std::count_if(units.begin(), units.end(), [&](const auto& u) { return u.first.parent == file; });
  };
  // One unit is expected in the .tsx file, and the two files must measure differently.
  EXPECT_EQ(in(nodes[0].id), 1);
  const auto metrics = ts.metrics(ts.config(), nodes)->measured;
  ASSERT_EQ(metrics.size(), 2U);
  EXPECT_NE(metrics[0].second, metrics[1].second);
}

// A file node whose parse runs out of its budget is neither measured nor
// gives units: `metrics` leaves it out, naming the reason; the same text
// in a .ts file is measured.
TEST(TypeScriptPlugin, AFileWhoseParseRunsOutOfItsBudgetIsLeftOut) {
  shared_test::TempTree tree;
  // The text is malformed enough that the TSX parse exceeds its step budget.
  const std::string text = "<B label=0more\" onClick={(] => p.u.length >~ 0 && c.log('more')} />\n";
  tree.file("a.tsx", text);
  tree.file("a.ts", text);
  const api::LanguagePlugin& ts = plugins::typescript::plugin();
  const std::vector<api::Node> nodes = ts_file_nodes(tree, {"a.tsx", "a.ts"});
  const api::Measurements measured = ts.metrics(ts.config(), nodes).value();
  ASSERT_EQ(measured.measured.size(), 1U);
  EXPECT_EQ(measured.measured[0].first, nodes[1].id);
  // The reason names the budget and the file's size in bytes.
  EXPECT_EQ(measured.left_out, (std::vector<api::LeftOut>{
                                   {nodes[0].id, "parsing it takes more than the 1017 steps a file of 68 bytes may take"}}));
  const auto units = ts.functions(ts.config(), nodes).value();
  // No unit may come from the file left out.
  for (const auto& [unit, counts] : units) EXPECT_EQ(unit.parent, nodes[1].id);
}

TEST(TypeScriptPlugin, DetectedByTsconfig) {
  shared_test::TempTree tree;
  const api::LanguagePlugin& ts = plugins::typescript::plugin();
  tree.file("package.json", "{}");
  // A package.json alone does not detect the plugin.
  EXPECT_FALSE(ts.detect(ts.config(), tree.root(), {}));
  tree.file("tsconfig.json", "{}");
  EXPECT_TRUE(ts.detect(ts.config(), tree.root(), {}));
}

TEST(TypeScriptPlugin, NamesLevelsAndSettings) {
  const api::LanguagePlugin& ts = plugins::typescript::plugin();
  EXPECT_EQ(ts.name(), "ts");
  const auto levels = ts.levels(ts.config());
  // Two levels; only the second is checked for "arrow" and "generator", the first only for its
  // size.
  ASSERT_EQ(levels.size(), 2U);
  EXPECT_TRUE(levels[1].node_kinds.contains("arrow"));
  EXPECT_TRUE(levels[1].node_kinds.contains("generator"));
  EXPECT_EQ(levels[0].node_kinds.size(), 2U);
}

// The effective table's `extensions` and `resolution_order` reach the graph;
// an empty resolution order resolves no relative import.
TEST(TypeScriptPlugin, EffectiveExtensions) {
  shared_test::TempTree tree;
  tree.file("src/a.ts", "import './b';\nimport 'pkg';\n");
  tree.file("src/b.ts");
  tree.file("src/c.js", "import './b';\n");
  const api::LanguagePlugin& ts = plugins::typescript::plugin();
  toml::table lang = ts.config();
  auto graph = ts.structure(lang, tree.root(), {});
  ASSERT_TRUE(graph);
  // Two edges: a.ts to b.ts and a.ts to ext:pkg; c.js gives none.
  EXPECT_EQ(graph->edges.size(), 2U);
  lang.insert_or_assign("resolution_order", toml::array{});
  graph = ts.structure(lang, tree.root(), {});
  ASSERT_TRUE(graph);
  // With no candidate extensions "./b" resolves to no file, and only the bare package import
  // remains.
  ASSERT_EQ(graph->edges.size(), 1U);
  EXPECT_EQ(graph->edges[0].target, "ext:pkg");

}

TEST(TypeScriptPlugin, AFileWithAnInvalidUtf8NameIsMeasured) {
  shared_test::TempTree tree;
  tree.file("tsconfig.json", "{}");
  tree.file("src/bad\xff.ts", "export function f(x: number): number {\n  if (x > 0) return 1;\n  return 2;\n}\n");
  const api::LanguagePlugin& ts = plugins::typescript::plugin();
  // The helper gets the name as written to disk and a second byte form of it; 2 is expected for
  // the function's two returns.
  EXPECT_EQ(shared_test::measured_exits_of_invalid_name(ts, ts.config(), tree, "src/bad\xff.ts", "src/bad\xEF\xBF\xBD.ts"),
            2);
}

}  // namespace
