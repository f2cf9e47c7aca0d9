// The C plugin's operations: its name and tables, detection and the include
// graph read from the effective table, files and functions measured with the
// built-in dialect.
#include "plugins/languages/c/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin-api/merge.hpp"
#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

// Tests for the C plugin, run through its generic plugin interface. Each test builds the effective
// table by deep-merging an optional TOML overlay over the plugin's built-in table. Most tests then
// lay out a temporary tree and check detection, the include graph, file metrics and function units
// against it. The last test passes the nodes that `structure` returns straight to `metrics` and
// `functions`, so it relies on the order of those nodes.
const api::LanguagePlugin& c() { return plugins::c::plugin(); }

// An empty overlay parses to an empty table, so `effective()` is the built-in table unchanged.
toml::table effective(std::string_view overlay = "") { return api::deep_merge(c().config(), toml::parse(overlay)); }

TEST(CPlugin, NameAndTables) {
  EXPECT_EQ(c().name(), "c");
  toml::table first = c().config();
  EXPECT_EQ(first.get("aliases"), nullptr);
  // This changes only the local table: the next call to `config()` must still hold `extensions` as
  // an array.
  first.insert_or_assign("extensions", "changed");
  EXPECT_NE(c().config().get_as<toml::array>("extensions"), nullptr);

  const auto levels = c().levels(effective());
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "files");
  EXPECT_TRUE(levels[0].edge_kinds.contains("uses"));
  EXPECT_EQ(levels[1].name, "functions");
  EXPECT_TRUE(levels[1].node_kinds.contains("function"));

  const auto principles = c().principles(effective(), api::WalkOptions{});
  // The base principles come to thirteen; the first carries the documentation link checked below.
  ASSERT_EQ(principles.size(), 13u);
  EXPECT_EQ(principles.front().doc_url, "https://vorlix.dev/docs/plugins/base/CPX.md");
  // C reads no versions and names no roots, whatever the tree.
  EXPECT_TRUE(c().versions(effective(), "/", api::WalkOptions{}).empty());
  EXPECT_TRUE(c().roots(effective(), "/").empty());
}

TEST(CPlugin, DetectAndStructureReadTheEffectiveTable) {
  shared_test::TempTree tree;
  tree.file("src/a.c", "#include \"b.h\"\n#pragma import \"b.h\"\n");
  tree.file("src/b.h");
  tree.file("tests/a_test.c");
  EXPECT_TRUE(c().detect(effective(), tree.root(), api::WalkOptions{}));
  // The overlay replaces `extensions` with "cc", which no file here has, so nothing is found.
  EXPECT_FALSE(c().detect(effective("extensions = [\"cc\"]"), tree.root(), api::WalkOptions{}));
  // Pruning `src` leaves only tests/a_test.c, and the default options leave test files out.
  EXPECT_FALSE(c().detect(effective("skip_dirs = [\"src\"]"), tree.root(), api::WalkOptions{}));
  // With `tests` false the test file counts, so detection succeeds.
  EXPECT_TRUE(c().detect(effective("skip_dirs = [\"src\"]"), tree.root(), api::WalkOptions{.paths = {}, .tests = false}));

  const auto graph = c().structure(effective(), tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph);
  ASSERT_EQ(graph->nodes.size(), 2u);
  ASSERT_EQ(graph->edges.size(), 1u);
  EXPECT_EQ(graph->edges[0].line, 1u);
  const auto pragma = c().structure(effective("structure.include_directive = \"pragma import\""), tree.root(),
                                    api::WalkOptions{});
  ASSERT_TRUE(pragma);
  ASSERT_EQ(pragma->edges.size(), 1u);
  EXPECT_EQ(pragma->edges[0].line, 2u);
  EXPECT_EQ(pragma->edges[0].target, tree.path("src/b.h"));
}

TEST(CPlugin, FilesAndFunctionsAreMeasuredWithTheBuiltInDialect) {
  shared_test::TempTree tree;
  tree.file("a.c",
            "static int *twice(int a, ...) {\n"
            "  if (a > 0 && a < 9) return 0;\n"
            "  return 0;\n"
            "}\n"
            "int main(void) { return 0; }\n");
  // The external node and the node for gone.c, which does not exist, are both passed in, yet only
  // a.c is measured.
  api::Node external;
  external.id = "ext:stdio.h";
  external.kind = "external";
  const std::vector<api::Node> nodes{external, shared_test::file_node(tree.path("a.c")),
                                     shared_test::file_node(tree.path("gone.c"))};
  // The project's role tables never reach the dialect.
  const toml::table lang = effective("[roles]\nbranch_kinds.named = []\nexit_kinds.named = []");
  const auto measured = c().metrics(lang, nodes)->measured;
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].first, tree.path("a.c"));
  // The three `return` statements (two in `twice`, one in `main`) give three exits.
  EXPECT_EQ(measured[0].second.exits, 3);
  EXPECT_EQ(measured[0].second.branches, 2);

  const auto units = c().functions(lang, nodes).value();
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].first.id, tree.path("a.c") + "#twice@1");
  EXPECT_EQ(units[0].first.kind, "function");
  EXPECT_EQ(units[0].first.parent, tree.path("a.c"));
  // `int a` and `...` make two arguments, so the variadic marker is among the parameter kinds.
  EXPECT_EQ(units[0].second.args, 2);
  EXPECT_EQ(units[1].first.id, tree.path("a.c") + "#main@5");
}

// A file whose name is not valid UTF-8 gets a repaired id, yet is measured
// from the path it was found at.
TEST(CPlugin, AFileWithAnInvalidUtf8NameIsANodeAndIsMeasured) {
  shared_test::TempTree tree;
  // The 0xFF byte makes this file name invalid UTF-8.
  const std::string raw = "bad\xff.h";
  tree.file(raw, "int f(int x) { return x ? 1 : 2; }\n");
  tree.file("a.c", "int g(void) { return 0; }\n");
  const auto graph = c().structure(effective(), tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph);
  // The repaired id has U+FFFD (EF BF BD) in place of the bad byte.
  const std::string repaired = tree.path("bad\xEF\xBF\xBD.h");
  ASSERT_EQ(graph->nodes.size(), 2u);
  EXPECT_EQ(graph->nodes[1].id, repaired);
  EXPECT_EQ(graph->nodes[1].found_path, tree.path(raw));
  // a.c's id is already its path, so its `found_path` stays empty.
  EXPECT_EQ(graph->nodes[0].found_path, "");
  const auto measured = c().metrics(effective(), graph->nodes)->measured;
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[1].first, repaired);
  // The single conditional expression in `f` gives one branch.
  EXPECT_EQ(measured[1].second.branches, 1);
  // `f` and `g` are the two units, so the repaired file's functions are found too.
  EXPECT_EQ(c().functions(effective(), graph->nodes).value().size(), 2u);
}

}  // namespace
