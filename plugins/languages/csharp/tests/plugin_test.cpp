/*
 * Tests the C# language plugin through its public interface: its name and built-in table,
 * detection of C# sources in a directory tree, the levels it reports, the structure graph, and
 * metrics and function units of file nodes. Each test builds its files in a `TempTree`, and
 * `effective` merges a project overlay over the built-in table, so tests can show which calls
 * ignore such overrides. Detection and structure tests vary `WalkOptions::tests`, which when true
 * leaves test files and test project folders out of the walk.
 */
#include "plugins/languages/csharp/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin-api/merge.hpp"
#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/invalid_name.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

const api::LanguagePlugin& csharp() { return plugins::csharp::plugin(); }

// The effective table: the built-in table with a project overlay merged over it.
toml::table effective(std::string_view overlay = "") {
  // Parsing an empty overlay yields an empty table, so by default the result equals the built-in
  // table.
  return api::deep_merge(csharp().config(), toml::parse(overlay));
}

using shared_test::file_node;
using shared_test::keys;
using shared_test::Keys;

TEST(CSharpPlugin, NameAndConfig) {
  EXPECT_EQ(csharp().name(), "csharp");
  const toml::table table = csharp().config();
  EXPECT_EQ(table["aliases"][0].value<std::string>(), "cs");
  EXPECT_EQ(table["aliases"][1].value<std::string>(), "c#");
  EXPECT_EQ(table["doc_lang"].value<std::string>(), "csharp");
  EXPECT_EQ(table["extensions"][0].value<std::string>(), "cs");
}

// The plugin is detected only if the walk finds at least one .cs source that is not in a skipped
// directory, and not a test file when tests are skipped.
TEST(CSharpPlugin, DetectsByWalkingForSources) {
  struct Case {
    std::vector<const char*> files;
    bool skip_tests;
    bool detected;
  };
  // The overlay below adds "csproj" and "bak" extensions; the App.csproj/App.cs.bak case stays
  // undetected because detection ignores it.
  const Case cases[] = {
      {{"src/App.cs"}, true, true},
      {{"tests/AppTests.cs", "src/OrderTest.cs"}, true, false},  // only test files
      {{"tests/AppTests.cs", "src/OrderTest.cs"}, false, true},
      {{"Src/Acme.Tests/Fixtures.cs", "Src/Acme.Test/Api.cs"}, true, false},  // test projects alone
      {{"Src/Acme.Tests/Fixtures.cs", "Src/Acme/Api.cs"}, true, true},
      {{"src/UnitTests/Acme.UnitTests.csproj", "src/UnitTests/Api.cs"}, true, false},  // by its project file
      {{"src/UnitTests/Acme.UnitTests.csproj", "src/UnitTests/Api.cs"}, false, true},
      {{"src/Samples/Acme.Samples.csproj", "src/Samples/Api.cs"}, true, true},
      {{"bin/Gen.cs", "obj/Debug/Gen.cs"}, true, false},  // skipped directories
      {{"App.csproj", "App.cs.bak"}, true, false},
      {{}, true, false},
  };
  for (const Case& c : cases) {
    shared_test::TempTree tree;
    for (const char* file : c.files) tree.file(file);
    api::WalkOptions walk;
    // `tests` true means test files are skipped, so the "only test files" cases flip between true
    // and false.
    walk.tests = c.skip_tests;
    // A project's overlay plays no part.
    EXPECT_EQ(csharp().detect(effective(R"(extensions = ["csproj", "bak"])"), tree.root(), walk), c.detected)
        << (c.files.empty() ? "(none)" : c.files.front()) << " " << c.skip_tests;
  }
}

TEST(CSharpPlugin, Levels) {
  const auto levels = csharp().levels(effective());
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "files");
  EXPECT_EQ(keys(levels[0].edge_kinds), (Keys{"uses"}));
  EXPECT_EQ(keys(levels[0].node_kinds), (Keys{"external", "file"}));
  EXPECT_EQ(levels[1].name, "functions");
  EXPECT_EQ(keys(levels[1].node_kinds), (Keys{"function", "method"}));
}

TEST(CSharpPlugin, StructureReadsTheBuiltInTableOnly) {
  shared_test::TempTree tree;
  tree.file("App.cs", "using Acme;\n");
  tree.file("AppTests.cs", "namespace Acme { }\n");
  tree.file("bin/Gen.cs", "namespace Acme { }\n");
  // If structure read this overlay, AppTests.cs and bin/Gen.cs would be scanned as sources and
  // App.cs would be dropped for its .cs extension.
  const auto lang = effective(R"(
test_suffixes = []
skip_dirs = []
extensions = ["txt"]
)");
  const auto graph = csharp().structure(lang, tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph) << graph.error().message();
  // AppTests.cs is a test file left out, bin/ is pruned: Acme is declared
  // by a test file alone, which is no edge and no external node.
  ASSERT_EQ(graph->nodes.size(), 1u);
  EXPECT_EQ(graph->nodes[0].id, tree.path("App.cs"));
  EXPECT_TRUE(graph->edges.empty());
  // With tests kept, AppTests.cs is the only declarer of Acme, so App.cs's `using Acme` yields
  // exactly one edge, pointing to that file.
  api::WalkOptions keep_tests;
  keep_tests.tests = false;
  const auto all = csharp().structure(lang, tree.root(), keep_tests);
  ASSERT_EQ(all->edges.size(), 1u);
  EXPECT_EQ(all->edges[0].target, tree.path("AppTests.cs"));
}

TEST(CSharpPlugin, MetricsAndFunctionsOfFileNodes) {
  shared_test::TempTree tree;
  tree.file("A.cs",
            "class A {\n"
            "  public A() {}\n"
            "  int M(int x) {\n"
            "    int Local() { return x; }\n"
            "    if (x > 0) return Local();\n"
            "    return 0;\n"
            "  }\n"
            "}\n");
  api::Node external;
  external.id = "ext:System";
  external.kind = "external";
  // Only file nodes whose files exist are measured: the external node and Gone.cs are passed over,
  // leaving one entry.
  const std::vector<api::Node> nodes{external, file_node(tree.path("A.cs")), file_node(tree.path("Gone.cs"))};
  const auto measured = csharp().metrics(toml::table{}, nodes)->measured;
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].first, tree.path("A.cs"));
  EXPECT_EQ(measured[0].second.exits, 3);
  const auto units = csharp().functions(toml::table{}, nodes).value();
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].first.id, tree.path("A.cs") + "#A@2");
  EXPECT_EQ(units[1].first.id, tree.path("A.cs") + "#M@3");
  EXPECT_EQ(units[1].first.kind, "method");
  // The local function `Local` is kind "function" with the file as its parent, while the class
  // member `M` is a "method".
  EXPECT_EQ(units[2].first.id, tree.path("A.cs") + "#Local@4");
  EXPECT_EQ(units[2].first.kind, "function");
  EXPECT_EQ(units[2].first.parent, tree.path("A.cs"));
}

TEST(CSharpPlugin, AFileWithAnInvalidUtf8NameIsMeasured) {
  shared_test::TempTree tree;
  tree.file("bad\xff.cs", "class C {\n  int F(int x) {\n    if (x > 0) return 1;\n    return 2;\n  }\n}\n");
  // The file is expected under its name with the byte 0xFF replaced by U+FFFD, and its `F` is
  // still measured for exits.
  EXPECT_EQ(shared_test::measured_exits_of_invalid_name(csharp(), effective(), tree, "bad\xff.cs", "bad\xEF\xBF\xBD.cs"),
            2);
}

}  // namespace
