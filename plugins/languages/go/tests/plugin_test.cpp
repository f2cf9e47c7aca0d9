/*
 * Checks the Go language plugin through its api::LanguagePlugin interface: its name and
 * configuration, detection by marker files, levels and principles, the file graph, metrics,
 * function units and attribute wording. The tables it receives are the built-in configuration with
 * a project overlay merged over it by api::deep_merge, so each case changes only the keys its
 * overlay names.
 */
#include "plugins/languages/go/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin-api/merge.hpp"
#include "plugins/languages/shared/tests/invalid_name.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

const api::LanguagePlugin& go() { return plugins::go::plugin(); }

// The effective table: the built-in table with a project overlay merged over it.
toml::table effective(std::string_view overlay = "") { return api::deep_merge(go().config(), toml::parse(overlay)); }

// A node with only an id and the kind "file"; metrics and functions read the file its id names.
api::Node file_node(const std::string& id) {
  api::Node node;
  node.id = id;
  node.kind = "file";
  return node;
}

TEST(GoPlugin, NameAndIndependentConfigCopies) {
  EXPECT_EQ(go().name(), "go");
  // config() hands out a copy, so replacing aliases in it leaves the next call's table with
  // "golang" first.
  toml::table first = go().config();
  EXPECT_EQ(first["aliases"][0].value<std::string>(), "golang");
  first.insert_or_assign("aliases", "changed");
  EXPECT_EQ(go().config()["aliases"][0].value<std::string>(), "golang");
}

TEST(GoPlugin, DetectsByMarkers) {
  const struct {
    const char* file;
    const char* overlay;
    bool detected;
  } cases[] = {
      {"go.mod", "", true},
      {"go.mod/readme", "", true},  // a directory of the marker's name
      {"main.go", "", false},
      {"sub/go.mod", "", false},
      {"go.work", R"(detect_markers = ["go.work"])", true},
      {"go.mod", R"(detect_markers = "go.mod")", false},
  };
  // A marker counts only in the analysed folder itself, whether as a file or as a folder of its
  // name, and not in a subfolder. An overlay that gives detect_markers as a string rather than a
  // list detects nothing.
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file(c.file);
    EXPECT_EQ(go().detect(effective(c.overlay), tree.root(), api::WalkOptions{}), c.detected)
        << c.file << " " << c.overlay;
  }
}

TEST(GoPlugin, LevelsAndPrinciples) {
  const auto levels = go().levels(effective());
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "files");
  EXPECT_TRUE(levels[0].edge_kinds.contains("uses"));
  EXPECT_TRUE(levels[0].node_attributes.contains("loc"));
  EXPECT_TRUE(levels[0].node_attributes.contains("external"));
  EXPECT_EQ(levels[1].name, "functions");
  EXPECT_TRUE(levels[1].node_kinds.contains("method"));
  const auto principles = go().principles(effective(), api::WalkOptions{});
  // The exact count pins the list of principles, so adding or dropping one fails here.
  ASSERT_EQ(principles.size(), 13u);
}

TEST(GoPlugin, StructureReadsTheBuiltInTableOnly) {
  shared_test::TempTree tree;
  tree.file("go.mod", "module m\n");
  tree.file("a.go", "package a\n\nimport \"m/b\"\n");
  tree.file("b/b.go", "package b\n");
  tree.file("b/b_test.go", "package b\n");
  tree.file("notes.txt");
  const auto lang = effective(R"(
extensions = ["txt"]
skip_dirs = ["b"]
test_suffixes = []
)");
  const auto graph = go().structure(lang, tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph) << graph.error().message();
  ASSERT_EQ(graph->nodes.size(), 2u);
  EXPECT_EQ(graph->nodes[0].id, tree.path("a.go"));
  EXPECT_EQ(graph->nodes[1].id, tree.path("b/b.go"));
  ASSERT_EQ(graph->edges.size(), 1u);
  api::WalkOptions keep_tests;
  // tests set to false keeps the test files, so b_test.go becomes the third node.
  keep_tests.tests = false;
  EXPECT_EQ(go().structure(lang, tree.root(), keep_tests)->nodes.size(), 3u);
}

TEST(GoPlugin, MetricsAndFunctions) {
  shared_test::TempTree tree;
  tree.file("a.go",
            "package a\n"
            "\n"
            "type T struct{}\n"
            "\n"
            "func (t T) M(x int) int {\n"
            "\tif x > 0 {\n"
            "\t\treturn 1\n"
            "\t}\n"
            "\treturn 2\n"
            "}\n"
            "\n"
            "func F() func() { return func() {} }\n");
  api::Node external;
  external.id = "ext:fmt";
  external.kind = "external";
  const std::vector<api::Node> nodes{external, file_node(tree.path("a.go")), file_node(tree.path("gone.go"))};
  // External nodes and files that do not exist give no measure, so only a.go is measured. Its
  // three exits are the two returns of M plus the one of F.
  const auto measured = go().metrics(toml::table{}, nodes)->measured;
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].first, tree.path("a.go"));
  EXPECT_EQ(measured[0].second.exits, 3);
  const auto units = go().functions(toml::table{}, nodes).value();
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].first.id, tree.path("a.go") + "#M@5");
  EXPECT_EQ(units[0].first.kind, "method");
  EXPECT_EQ(units[0].first.parent, tree.path("a.go"));
  EXPECT_EQ(units[1].first.id, tree.path("a.go") + "#F@12");
  EXPECT_EQ(units[1].first.kind, "function");
  EXPECT_EQ(units[1].second.closures, 1);
  // An empty node list still succeeds, with nothing measured.
  EXPECT_TRUE(go().metrics(toml::table{}, {})->measured.empty());
}

TEST(GoPlugin, SpecOverridesUseTheGoWording) {
  api::AttributeSpecs specs;
  specs["eta1"].description = "generic";
  const auto overridden = go().apply_spec_overrides(effective(), specs);
  EXPECT_NE(overridden.at("eta1").description->find("Go counts punctuation"), std::string::npos);
}

TEST(GoPlugin, AFileWithAnInvalidUtf8NameIsMeasured) {
  shared_test::TempTree tree;
  tree.file("go.mod", "module shop\n");
  tree.file("bad\xff.go", "package shop\n\nfunc f(x int) int {\n\tif x > 0 {\n\t\treturn 1\n\t}\n\treturn 2\n}\n");
  // The helper gets the file's name as written and as it is shown, and the two returns of f must
  // count as exits.
  EXPECT_EQ(shared_test::measured_exits_of_invalid_name(go(), effective(), tree, "bad\xff.go", "bad\xEF\xBF\xBD.go"), 2);
}

}  // namespace
