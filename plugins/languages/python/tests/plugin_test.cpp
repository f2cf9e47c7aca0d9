/*
 * Tests the Python language plugin through its public interface: its name and config copies,
 * detection, levels, structure, metrics, function units, principles, spec overrides and report
 * overrides. Most tests build a throwaway tree with TempTree, merge a TOML overlay over the
 * built-in table through `effective`, and compare the plugin's answers with expected nodes, keys
 * or counts. The nodes from `structure` feed `metrics` and `functions`, so the invalid-UTF-8 test
 * follows one repaired file through all three calls.
 */
#include "plugins/languages/python/plugin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin-api/merge.hpp"
#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

// Returns a const reference, so the tests can reach only the plugin's const interface.
const api::LanguagePlugin& python() { return plugins::python::plugin(); }

// The effective table: the built-in table with a project overlay merged over it.
toml::table effective(std::string_view overlay = "") {
  // With the default empty overlay the parsed table is empty, so the result is the built-in table
  // as the merge leaves it.
  return api::deep_merge(python().config(), toml::parse(overlay));
}

using shared_test::file_node;
using shared_test::Keys;
using shared_test::keys;

// Changing "aliases" to a string and erasing "extensions" in one copy must leave a later call's
// table intact, which shows each call hands back a table of its own.
TEST(PythonPlugin, NameAndIndependentConfigCopies) {
  EXPECT_EQ(python().name(), "python");
  toml::table first = python().config();
  ASSERT_NE(first.get_as<toml::array>("aliases"), nullptr);
  EXPECT_EQ(first["aliases"][0].value<std::string>(), "py");
  first.insert_or_assign("aliases", "changed");
  first.erase("extensions");
  const toml::table second = python().config();
  EXPECT_EQ(second["aliases"][0].value<std::string>(), "py");
  EXPECT_NE(second.get_as<toml::array>("extensions"), nullptr);
}

// A marker counts even when it is a directory, and only at the root. An overlay list replaces the
// markers, so Pipfile is detected. A plain string for detect_markers gives no detection, even
// beside setup.cfg.
TEST(PythonPlugin, DetectsByMarkers) {
  struct Case {
    std::vector<const char*> files;
    const char* overlay;
    bool detected;
  };
  const Case cases[] = {
      {{"setup.cfg"}, "", true},
      {{"setup.py"}, "", true},
      {{"pyproject.toml/readme"}, "", true},  // a directory of the marker's name
      {{"src/pkg/app.py"}, "", false},        // sources without a marker
      {{"sub/pyproject.toml"}, "", false},    // markers count at the root only
      {{"Pipfile"}, R"(detect_markers = ["Pipfile"])", true},
      {{"setup.cfg"}, R"(detect_markers = "setup.cfg")", false},
  };
  // A fresh TempTree per case keeps one case's files out of the next; the streamed file and
  // overlay name the failing case.
  for (const Case& c : cases) {
    shared_test::TempTree tree;
    for (const char* file : c.files) tree.file(file);
    EXPECT_EQ(python().detect(effective(c.overlay), tree.root(), api::WalkOptions{}), c.detected)
        << c.files.front() << " " << c.overlay;
  }
}

// The overlay's `owner` attribute appears among the built-in file attributes, which shows that
// levels are read from the merged table and not from the built-in one alone.
TEST(PythonPlugin, LevelsComeFromTheEffectiveTable) {
  const auto levels = python().levels(effective(R"(
[node_attributes.owner]
value_type = "str"
)"));
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "files");
  EXPECT_EQ(keys(levels[0].edge_kinds), (Keys{"uses"}));
  EXPECT_EQ(keys(levels[0].node_attributes), (Keys{"external", "loc", "owner", "path", "visibility"}));
  EXPECT_EQ(keys(levels[0].node_kinds), (Keys{"external", "file"}));
  EXPECT_EQ(keys(levels[0].cycle_kinds), (Keys{"chain", "mutual"}));
  EXPECT_EQ(levels[1].name, "functions");
  EXPECT_EQ(keys(levels[1].node_kinds), (Keys{"function", "method"}));
  EXPECT_TRUE(levels[1].edge_kinds.empty());
}

// The overlay tries to add .txt files, skip tests/ and clear test_dirs, yet notes.txt never
// appears and tests/ stays governed by WalkOptions alone, so structure ignores these project keys.
TEST(PythonPlugin, StructureReadsTheBuiltInTableOnly) {
  shared_test::TempTree tree;
  tree.file("app.py", "import helpers\n");
  tree.file("helpers.py");
  tree.file("tests/test_app.py", "import app\n");
  tree.file("notes.txt");
  const auto lang = effective(R"(
extensions = ["txt"]
skip_dirs = ["tests"]
test_dirs = []
)");
  const auto graph = python().structure(lang, tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph) << graph.error().message();
  // With the default WalkOptions the tests/ file is left out, which leaves app.py and helpers.py,
  // in that order.
  ASSERT_EQ(graph->nodes.size(), 2u);
  EXPECT_EQ(graph->nodes[0].id, tree.path("app.py"));
  EXPECT_EQ(graph->nodes[1].id, tree.path("helpers.py"));
  api::WalkOptions keep_tests;
  // Turning `tests` off brings tests/test_app.py in as a third node; had the overlay's skip_dirs
  // applied, it would still be missing.
  keep_tests.tests = false;
  EXPECT_EQ(python().structure(lang, tree.root(), keep_tests)->nodes.size(), 3u);
}

// metrics passes over the external node and the node for gone.py, which has no file, but keeps the
// empty b.py. The survivors keep their input order. a.py has two return statements, so exits is 2.
TEST(PythonPlugin, MetricsMeasureReadableFileNodesOnly) {
  shared_test::TempTree tree;
  tree.file("a.py", "def f(x):\n    if x:\n        return 1\n    return 2\n");
  tree.file("b.py", "");
  std::vector<api::Node> nodes{file_node(tree.path("a.py")), file_node(tree.path("gone.py")),
                               file_node(tree.path("b.py"))};
  // The external node is put first, so that skipping it is checked at the head of the list.
  api::Node external;
  external.id = "ext:os";
  external.kind = "external";
  nodes.insert(nodes.begin(), external);
  // An empty table is enough config for measuring; `->` and `.value()` assume both calls succeed.
  const auto measured = python().metrics(toml::table{}, nodes)->measured;
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[0].first, tree.path("a.py"));
  EXPECT_EQ(measured[0].second.exits, 2);
  EXPECT_GT(measured[0].second.sloc, 0);
  EXPECT_EQ(measured[1].first, tree.path("b.py"));
  // Empty node lists give empty results, not errors.
  EXPECT_TRUE(python().metrics(toml::table{}, {})->measured.empty());
  EXPECT_TRUE(python().functions(toml::table{}, {}).value().empty());
}

TEST(PythonPlugin, FunctionsAreUnitsOfTheirFile) {
  shared_test::TempTree tree;
  tree.file("m.py",
            "class C:\n"
            "    def method(self, a, b):\n"
            "        def inner():\n"
            "            return a\n"
            "        return inner\n"
            "\n"
            "def top():\n"
            "    return lambda y: y\n");
  const auto units = python().functions(toml::table{}, std::vector<api::Node>{file_node(tree.path("m.py"))}).value();
  ASSERT_EQ(units.size(), 3u);
  const std::string file = tree.path("m.py");
  EXPECT_EQ(units[0].first.id, file + "#method@2");
  EXPECT_EQ(units[0].first.kind, "method");
  EXPECT_EQ(units[0].first.name, "method");
  EXPECT_EQ(units[0].first.parent, file);
  EXPECT_TRUE(units[0].first.attributes.empty());
  EXPECT_EQ(units[0].second.args, 3);
  EXPECT_EQ(units[1].first.id, file + "#inner@3");
  EXPECT_EQ(units[1].first.kind, "function");
  EXPECT_EQ(units[2].first.id, file + "#top@7");
  EXPECT_EQ(units[2].first.kind, "function");
  EXPECT_EQ(units[2].second.closures, 1);
}

// A file whose name is not valid UTF-8 gets a repaired id, which names no
// file; it is measured all the same, at both levels, from the path it was
// found at.
TEST(PythonPlugin, AFileWithAnInvalidUtf8NameIsMeasured) {
  shared_test::TempTree tree;
  const std::string raw = "bad\xff.py";
  tree.file(raw, "def f(x):\n    if x:\n        return 1\n    return 2\n");
  tree.file("good.py", "import os\n");
  const auto graph = python().structure(python().config(), tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph) << graph.error().message();
  const api::Node* bad = nullptr;
  for (const api::Node& node : graph->nodes) {
    // Kind "file" rules out the external node that `import os` adds, so the only remaining file
    // not named good.py is the bad one.
    if (node.kind == "file" && node.name != "good.py") bad = &node;
    if (node.name == "good.py") {
      EXPECT_EQ(node.found_path, "") << "a valid path is its own id";
    }
  }
  ASSERT_NE(bad, nullptr);
  // The expected id and name are the tree path as the plugin repairs it, while found_path keeps
  // the raw bytes, so the file can still be opened.
  const std::string repaired = tree.path("bad\xEF\xBF\xBD.py");
  EXPECT_EQ(bad->id, repaired);
  EXPECT_EQ(bad->name, "bad\xEF\xBF\xBD.py");
  EXPECT_EQ(bad->found_path, tree.path(raw));

  const auto measured = python().metrics(toml::table{}, graph->nodes)->measured;
  // measured pairs ids with metrics in no order this test fixes, so the repaired id is searched
  // for.
  const auto it = std::find_if(measured.begin(), measured.end(), [&](const auto& m) { return m.first == repaired; });
  ASSERT_NE(it, measured.end()) << "the file was not measured";
  EXPECT_EQ(it->second.exits, 2);
  const auto units = python().functions(toml::table{}, graph->nodes).value();
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].first.id, repaired + "#f@1");
  EXPECT_EQ(units[0].first.parent, repaired);
  EXPECT_EQ(units[0].second.exits, 2);
}

TEST(PythonPlugin, PrinciplesLinkToThePythonDocuments) {
  // Uses the merged table with no overlay; there are thirteen principles, running from CPX to
  // YAGNI, and each principle's link ends in its own id.
  const auto principles = python().principles(effective(), api::WalkOptions{});
  ASSERT_EQ(principles.size(), 13u);
  EXPECT_EQ(principles.front().id, "CPX");
  EXPECT_EQ(principles.front().doc_url, "https://vorlix.dev/docs/plugins/python/CPX.md");
  EXPECT_EQ(principles.back().id, "YAGNI");
}

// Only the metrics the plugin has wording for are changed: eta1 gets the Python text and n1 the
// common base's. A project's [specs.sloc] wins over both. No key is added or dropped.
TEST(PythonPlugin, SpecOverridesRewordOnlyTheirMetrics) {
  api::AttributeSpecs specs;
  specs["eta1"].description = "generic";
  specs["n1"].description = "generic";
  specs["sloc"].description = "generic";
  const auto overridden = python().apply_spec_overrides(effective(R"(
[specs.sloc]
description = "project wording"
)"),
                                                        specs);
  EXPECT_NE(overridden.at("eta1").description->find("Python counts the keywords"), std::string::npos);
  EXPECT_NE(overridden.at("n1").description, "generic");  // the common base rewords it
  EXPECT_EQ(overridden.at("sloc").description, "project wording");
  EXPECT_EQ(keys(overridden), (Keys{"eta1", "n1", "sloc"}));
}

TEST(PythonPlugin, ReportOverrideVersionsAndRoots) {
  // A [report] columns list becomes the replacement column list; with no overlay the override
  // equals a default-built one. versions and roots find nothing at "/".
  const auto report = python().report_override(effective(R"(
[report]
columns = ["sloc", "hk"]
)"));
  EXPECT_EQ(report.columns.replacement, (std::vector<std::string>{"sloc", "hk"}));
  EXPECT_EQ(python().report_override(effective()), api::ReportOverride{});
  EXPECT_TRUE(python().versions(effective(), "/", api::WalkOptions{}).empty());
  EXPECT_TRUE(python().roots(effective(), "/").empty());
}

}  // namespace
