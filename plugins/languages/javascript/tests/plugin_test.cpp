#include "plugins/languages/javascript/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

TEST(JavaScriptPlugin, DetectedByPackageJson) {
  shared_test::TempTree tree;
  const api::LanguagePlugin& js = plugins::javascript::plugin();
  EXPECT_EQ(js.name(), "js");
  EXPECT_FALSE(js.detect(js.config(), tree.root(), {}));
  tree.file("tsconfig.json", "{}");
  EXPECT_FALSE(js.detect(js.config(), tree.root(), {}));
  tree.file("package.json", "{}");
  EXPECT_TRUE(js.detect(js.config(), tree.root(), {}));
}

// The effective `extensions` are both the walk's and resolution's: a
// JavaScript file's import of a TypeScript file finds no file of the graph
// (the edge to it ends at no node), and narrowing the list to "js" drops
// the .mjs file from the graph, and the import of it so.
TEST(JavaScriptPlugin, EffectiveExtensions) {
  shared_test::TempTree tree;
  tree.file("src/a.ts");
  tree.file("src/b.mjs");
  tree.file("src/c.js", "import './a';\nimport './b';\n");
  const api::LanguagePlugin& js = plugins::javascript::plugin();
  toml::table lang = js.config();
  const auto targets = [](const api::FileGraph& graph) {
    std::vector<std::string> out;
    for (const api::Edge& edge : graph.edges) out.push_back(edge.target);
    return out;
  };
  auto graph = js.structure(lang, tree.root(), {});
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->nodes.size(), 2U);
  EXPECT_EQ(targets(*graph), (std::vector<std::string>{tree.path("src/a.ts"), tree.path("src/b.mjs")}));
  lang.insert_or_assign("extensions", toml::array{"js"});
  graph = js.structure(lang, tree.root(), {});
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->nodes.size(), 1U);
  EXPECT_EQ(targets(*graph), (std::vector<std::string>{tree.path("src/a.ts"), tree.path("src/b.mjs")}));
}

}  // namespace
