// The C++ plugin's operations: its name and aliases, its own extensions
// (never .h), and methods told from functions.
#include "plugins/languages/cpp/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin-api/merge.hpp"
#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

const api::LanguagePlugin& cpp() { return plugins::cpp::plugin(); }

// The config table is read once and handed to principles, detect and structure, so all three see
// the same settings.
TEST(CppPlugin, NameAliasesAndExtensions) {
  EXPECT_EQ(cpp().name(), "cpp");
  const toml::table table = cpp().config();
  const auto* aliases = table.get_as<toml::array>("aliases");
  ASSERT_NE(aliases, nullptr);
  ASSERT_EQ(aliases->size(), 2u);
  EXPECT_EQ((*aliases)[0].value<std::string>(), "c++");
  EXPECT_EQ((*aliases)[1].value<std::string>(), "cxx");
  EXPECT_EQ(cpp().principles(table, api::WalkOptions{}).front().doc_url,
            "https://vorlix.dev/docs/plugins/base/CPX.md");

  shared_test::TempTree tree;
  tree.file("include/a.h", "int a();\n");
  // A tree that holds only a header is not C++ to this plugin, since `.h` is none of its
  // extensions.
  EXPECT_FALSE(cpp().detect(table, tree.root(), api::WalkOptions{}));
  tree.file("src/a.cc", "#include \"../include/a.h\"\n");
  // One `.cc` file is enough for detection.
  EXPECT_TRUE(cpp().detect(table, tree.root(), api::WalkOptions{}));
  const auto graph = cpp().structure(table, tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph);
  // Only a.cc is a node, yet its include still yields an edge to the header's path.
  ASSERT_EQ(graph->nodes.size(), 1u);
  ASSERT_EQ(graph->edges.size(), 1u);
  EXPECT_EQ(graph->edges[0].target, tree.path("include/a.h"));  // on disk, yet no C++ node
}

TEST(CppPlugin, MethodsAndFunctions) {
  shared_test::TempTree tree;
  tree.file("w.cpp",
            "struct W {\n"
            "  int get() const { return [] { return 1; }(); }\n"
            "  void set(int v);\n"
            "};\n"
            "void W::set(int v) { if (v) throw v; }\n");
  const api::Node file = shared_test::file_node(tree.path("w.cpp"));
  const auto units = cpp().functions(cpp().config(), std::vector<api::Node>{file}).value();
  ASSERT_EQ(units.size(), 2u);
  // Ids take the form file id, `#`, name, `@`, 1-based row. get starts on row 2; the out-of-class
  // definition of set, on row 5, keeps its qualified name. The bodiless declaration on row 3 gives
  // no unit.
  EXPECT_EQ(units[0].first.id, file.id + "#get@2");
  EXPECT_EQ(units[0].first.kind, "method");
  // The lambda inside get counts as a closure of get, not as a unit of its own.
  EXPECT_EQ(units[0].second.closures, 1);
  EXPECT_EQ(units[1].first.id, file.id + "#W::set@5");
  // set, though a member of W, counts as a function because it is defined outside the struct.
  EXPECT_EQ(units[1].first.kind, "function");
  EXPECT_EQ(units[1].second.args, 1);
  // One measured entry is produced for the single file node passed in.
  EXPECT_EQ(cpp().metrics(cpp().config(), std::vector<api::Node>{file})->measured.size(), 1u);
}

}  // namespace
