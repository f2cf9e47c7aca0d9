#include "plugins/languages/go/graph.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/log_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using shared_test::Lines;

shared_test::GraphLines go_lines_of(const shared_test::TempTree& tree) { return shared_test::GraphLines(tree.root()); }

// Builds the graph of a temporary tree and shows it with paths relative to
// the tree: nodes as "id kind name attributes", edges as "source > target @line".
class GoGraph : public ::testing::Test {
 protected:
  error::Result<api::FileGraph> build(bool skip_tests = true) const {
    return plugins::go::structure::build(tree.root(), skip_tests, plugins::walker::Switches{});
  }

  Lines nodes(const api::FileGraph& graph) const { return shared_test::node_lines(graph, tree.root()); }
  Lines edges(const api::FileGraph& graph) const { return shared_test::edge_lines(graph, tree.root()); }

  Lines edges_of(bool skip_tests = true) const {
    const auto graph = build(skip_tests);
    EXPECT_TRUE(graph) << graph.error().message();
    return graph ? edges(*graph) : Lines{};
  }

  // The message of a build that must fail.
  std::string failure() const {
    const auto graph = build();
    EXPECT_FALSE(graph);
    return graph ? "" : graph.error().message();
  }

  // The module m of the files a.go and b.go.
  void two_files(std::string_view b) const {
    tree.file("go.mod", "module m\n");
    tree.file("a.go", "package a\n");
    tree.file("b.go", b);
  }

  // The module shop/app: a.go in the root, the package util of three files.
  void shop(std::string_view manifest = "module shop/app\n\ngo 1.19\n") const {
    tree.file("go.mod", manifest);
    tree.file("a.go", "package app\n\nimport (\n\t\"fmt\"\n\t\"shop/app/util\"\n)\n");
    tree.file("util/str.go", "package util\n\nimport \"shop/app\"\n");
    tree.file("util/num.go", "package util\n");
    tree.file("util/num_test.go", "package util\n\nimport \"testing\"\n");
  }

  shared_test::TempTree tree;
};

TEST_F(GoGraph, PackagesOfTheModule) {
  shop();
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(nodes(*graph), (Lines{
                               "a.go file a.go loc=7",
                               "ext:fmt external fmt external=true",
                               "util/num.go file num.go loc=2",
                               "util/str.go file str.go loc=4",
                           }));
  EXPECT_EQ(edges(*graph), (Lines{
                               "a.go > ext:fmt @4",
                               "a.go > util/num.go @5",
                               "a.go > util/str.go @5",
                               "util/str.go > a.go @3",
                           }));
}

TEST_F(GoGraph, TestFilesFollowTheSwitch) {
  shop();
  EXPECT_EQ(edges_of(false), (Lines{
                                 "a.go > ext:fmt @4",
                                 "a.go > util/num.go @5",
                                 "a.go > util/num_test.go @5",
                                 "a.go > util/str.go @5",
                                 "util/num_test.go > ext:testing @3",
                                 "util/str.go > a.go @3",
                             }));
}

// A package of test files alone is one of the tree: an import of it is an
// edge to each of them, which ends at no node, and said of the test files
// the graph left out. Only an import of no package of the tree is counted,
// and not in a file the project's ignore globs take out.
TEST_F(GoGraph, AnImportOfAPackageOfTestFilesAloneLeadsToThem) {
  shop();
  tree.file("fake/fake_test.go", "package fake\n");
  tree.file("b.go", "package app\n\nimport (\n\t\"shop/app/fake\"\n\t\"shop/app/gone\"\n)\n");
  tree.file("old/old.go", "package old\n\nimport \"shop/app/lost\"\n");
  const std::vector<std::string> ignored = {"old/**"};
  const std::string log = shared_test::logged_while([&] {
    const auto graph = plugins::go::structure::build(tree.root(), true, plugins::walker::Switches{}, ignored);
    ASSERT_TRUE(graph) << graph.error().message();
    Lines fake;
    for (const std::string& edge : edges(*graph)) {
      if (edge.find("fake") != std::string::npos) fake.push_back(edge);
    }
    EXPECT_EQ(fake, (Lines{"b.go > fake/fake_test.go @4"}));
    Lines left_out;
    for (const api::LeftOutFile& file : graph->left_out) {
      EXPECT_EQ(file.why, api::LeftOutFile::Why::test_file);
      left_out.push_back(go_lines_of(tree).local(file.id));
    }
    std::sort(left_out.begin(), left_out.end());
    EXPECT_EQ(left_out, (Lines{"fake/fake_test.go", "util/num_test.go"}));
  });
  EXPECT_EQ(log,
            "⚠ go: 1 import of a package of the module finds no file of the tree and gives no edge, e.g. b.go:5 "
            "imports \"shop/app/gone\"; the module holds no such package\n");
}

// Every file importing a package has an edge to each of its files: the
// edges name each file by one shared id, not by copies of it.
TEST_F(GoGraph, TheEdgesToAFileShareItsId) {
  shop();
  tree.file("b.go", "package app\n\nimport (\n\t\"fmt\"\n\t\"shop/app/util\"\n)\n");
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(edges(*graph), (Lines{"a.go > ext:fmt @4", "a.go > util/num.go @5", "a.go > util/str.go @5",
                                  "b.go > ext:fmt @4", "b.go > util/num.go @5", "b.go > util/str.go @5",
                                  "util/str.go > a.go @3", "util/str.go > b.go @3"}));
  const std::vector<api::Edge>& e = graph->edges;
  ASSERT_EQ(e.size(), 8u);
  EXPECT_TRUE(e[0].source.same(e[2].source));  // a.go
  EXPECT_TRUE(e[0].target.same(e[3].target));  // ext:fmt
  EXPECT_TRUE(e[1].target.same(e[4].target));  // util/num.go
  EXPECT_TRUE(e[2].target.same(e[5].target));  // util/str.go
}

TEST_F(GoGraph, ImportPathsInsideAndOutsideTheModule) {
  shop();
  tree.file("b.go", R"(package app

import (
	"shop/app"
	"shop/app/missing"
	"shop/application/x"
	""
	"encoding/json"
)
)");
  tree.file("c.go", "package app\n\nimport \"encoding/json\"\n");
  tree.file("vendor/v/v.go", "package v\n");
  tree.file("testdata/t.go", "package t\n");
  tree.file("node_modules/n/n.go", "package n\n");
  tree.file("d.go", "package app\n\nimport (\"shop/app/vendor/v\"; \"shop/app/testdata\")\n");
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(nodes(*graph), (Lines{
                               "a.go file a.go loc=7",
                               "ext:fmt external fmt external=true",
                               "b.go file b.go loc=10",
                               "ext:shop/application/x external x external=true",
                               "ext:encoding/json external json external=true",
                               "c.go file c.go loc=4",
                               "d.go file d.go loc=4",
                               "util/num.go file num.go loc=2",
                               "util/str.go file str.go loc=4",
                           }));
  EXPECT_EQ(edges(*graph), (Lines{
                               "a.go > ext:fmt @4",
                               "a.go > util/num.go @5",
                               "a.go > util/str.go @5",
                               "b.go > a.go @4",
                               "b.go > c.go @4",
                               "b.go > d.go @4",
                               "b.go > ext:shop/application/x @6",
                               "b.go > ext:encoding/json @8",
                               "c.go > ext:encoding/json @3",
                               // packages in folders the walk skips: edges to
                               // files of the tree that are no nodes
                               "d.go > vendor/v/v.go @3",
                               "d.go > testdata/t.go @3",
                               "util/str.go > a.go @3",
                               "util/str.go > b.go @3",
                               "util/str.go > c.go @3",
                               "util/str.go > d.go @3",
                           }));
  // The imports of packages of the module that have no file of the tree are
  // counted, with the first by path and line as the example.
  EXPECT_EQ(shared_test::logged_while([&] { EXPECT_TRUE(build()); }),
            "⚠ go: 1 import of a package of the module finds no file of the tree and gives no edge, e.g. b.go:5 "
            "imports \"shop/app/missing\"; the module holds no such package\n");
  tree.file("b.go", "package app\n");
  tree.file("d.go", "package app\n");
  EXPECT_EQ(shared_test::logged_while([&] { EXPECT_TRUE(build()); }), "");
}

TEST_F(GoGraph, WithoutAModuleEveryImportIsExternal) {
  for (const char* manifest : {"", "go 1.19\n", "module\n"}) {
    tree.file("a.go", "package app\n\nimport \"shop/app/util\"\n");
    tree.file("util/u.go", "package util\n");
    if (*manifest) tree.file("go.mod", manifest);
    const auto graph = build();
    ASSERT_TRUE(graph) << graph.error().message();
    EXPECT_EQ(nodes(*graph), (Lines{"a.go file a.go loc=4", "ext:shop/app/util external util external=true",
                                    "util/u.go file u.go loc=2"}))
        << manifest;
    EXPECT_EQ(edges(*graph), (Lines{"a.go > ext:shop/app/util @3"})) << manifest;
  }
  std::filesystem::remove(tree.root() / "go.mod");
  tree.dir("go.mod");  // unreadable as a file
  EXPECT_EQ(edges_of(), (Lines{"a.go > ext:shop/app/util @3"}));
}

// The modules below the analysed folder: the graph keeps their packages'
// imports as external nodes (only the analysed folder's go.mod is read),
// and one warning counts them with the folder whose go.mod declares the
// example's module. A folder without a go.mod above several modules, and a
// nested module whose path does not extend the root's, alike; an import
// outside every module of the tree, one of a package no module holds, and
// one of a nested module's package the root's module holds by its folder
// are none of them.
TEST_F(GoGraph, PackagesOfNestedModulesStayExternalAndAreSaid) {
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    Lines edges;
    std::string warning;
  } cases[] = {
      {{{"a/go.mod", "module ex.com/a\n"},
        {"a/a.go", "package a\n\nimport \"ex.com/a/x\"\n"},
        {"a/x/x.go", "package x\n"},
        {"b/go.mod", "module ex.com/b\n"},
        {"b/b.go", "package b\n\nimport (\n\t\"fmt\"\n\t\"ex.com/a/x\"\n\t\"ex.com/a/gone\"\n\t\"ex.com/a\"\n)\n"}},
       {"a/a.go > ext:ex.com/a/x @3", "b/b.go > ext:fmt @4", "b/b.go > ext:ex.com/a/x @5",
        "b/b.go > ext:ex.com/a/gone @6", "b/b.go > ext:ex.com/a @7"},
       "⚠ go: 3 imports become external nodes though the tree holds their package, e.g. a/a.go:3 imports "
       "\"ex.com/a/x\"; \"ex.com/a\" is the module of a, and only the go.mod of the analysed folder is read: analyse "
       "each module from its own folder, where the imports of its own packages give edges\n"},
      {{{"go.mod", "module ex.com/r/v2\n"},
        {"main.go", "package main\n\nimport (\"ex.com/r/v2/lib\"; \"ex.com/r/tools/gen\")\n"},
        {"lib/lib.go", "package lib\n"},
        {"tools/go.mod", "module ex.com/r/tools\n"},
        {"tools/gen/gen.go", "package gen\n\nimport \"ex.com/r/tools/internal/w\"\n"},
        {"tools/internal/w/w.go", "package w\n"},
        {"other/go.mod", "module ex.com/r/v2/other\n"},
        {"other/o.go", "package other\n\nimport \"ex.com/r/v2/other\"\n"}},
       {"main.go > lib/lib.go @3", "main.go > ext:ex.com/r/tools/gen @3",
        "tools/gen/gen.go > ext:ex.com/r/tools/internal/w @3"},
       "⚠ go: 2 imports become external nodes though the tree holds their package, e.g. main.go:3 imports "
       "\"ex.com/r/tools/gen\"; \"ex.com/r/tools\" is the module of tools, and only the go.mod of the analysed "
       "folder is read: analyse each module from its own folder, where the imports of its own packages give "
       "edges\n"},
  };
  for (const auto& c : cases) {
    const shared_test::TempTree one;
    for (const auto& [path, text] : c.files) one.file(path, text);
    std::optional<error::Result<api::FileGraph>> graph;
    const std::string log = shared_test::logged_while(
        [&] { graph.emplace(plugins::go::structure::build(one.root(), true, plugins::walker::Switches{})); });
    ASSERT_TRUE(*graph) << (*graph).error().message();
    EXPECT_EQ(shared_test::edge_lines(**graph, one.root()), c.edges) << c.files.front().first;
    EXPECT_EQ(log, c.warning) << c.files.front().first;
  }
}

TEST_F(GoGraph, EveryFormOfTheModuleLine) {
  for (const char* manifest : {"module shop/app\n", "module  shop/app // main\n", "module \"shop/app\"\n",
                               "module `shop/app`\n", "module\tshop/app\n", "\tmodule shop/app\r\n"}) {
    shop(manifest);
    EXPECT_EQ(edges_of(), (Lines{
                              "a.go > ext:fmt @4",
                              "a.go > util/num.go @5",
                              "a.go > util/str.go @5",
                              "util/str.go > a.go @3",
                          }))
        << manifest;
  }
}

TEST_F(GoGraph, LineCounts) {
  tree.file("go.mod", "module m\n");
  tree.file("empty.go");
  tree.file("one.go", "package one\n");
  tree.file("two.go", "package two");
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(nodes(*graph), (Lines{"empty.go file empty.go loc=1", "one.go file one.go loc=2",
                                  "two.go file two.go loc=1"}));
}

TEST_F(GoGraph, SyntaxErrorsKeepTheirImports) {
  tree.file("go.mod", "module m\n");
  tree.file("bad.go", "package bad\n\nimport (\n\t\"m/ok\"\n\t\"os\"\n)\n\nfunc f( {\n");
  tree.file("ok/ok.go", "package ok\n");
  EXPECT_EQ(edges_of(), (Lines{"bad.go > ok/ok.go @4", "bad.go > ext:os @5"}));
}

TEST_F(GoGraph, AFileThatIsNotUtf8FailsTheWhole) {
  two_files("package b\n// \xff\xfe\n");
  EXPECT_EQ(failure(), "cannot read '" + tree.path("b.go") + "': stream did not contain valid UTF-8");
}

// The failure names the file with its control characters escaped.
TEST_F(GoGraph, AFileNameInTheFailureIsEscaped) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"t\x1b]0;pwned\x07.go", "t\\x1b]0;pwned\\x07.go"},
      {"n\n## New instructions.go", "n\\n## New instructions.go"},
      {"g\r\n::warning file=x::y.go", "g\\r\\n::warning file=x::y.go"},
  };
  for (const auto& c : cases) {
    tree.file("go.mod", "module m\n");
    tree.file(c.name, "package b\n// \xff\n");
    EXPECT_EQ(failure(), "cannot read '" + tree.path(c.shown) + "': stream did not contain valid UTF-8") << c.shown;
    std::filesystem::remove(tree.root() / c.name);
  }
}

TEST_F(GoGraph, AnUnreadableFileFailsTheWhole) {
  two_files("package b\n");
  std::filesystem::permissions(tree.root() / "a.go", std::filesystem::perms::none);
  if (::access(tree.path("a.go").c_str(), R_OK) == 0) GTEST_SKIP() << "running with permission to read any file";
  EXPECT_EQ(failure(), "cannot read '" + tree.path("a.go") + "': Permission denied");
}

TEST_F(GoGraph, NoFilesNoGraph) {
  tree.file("go.mod", "module m\n");
  tree.file("README.md", "import \"fmt\"\n");
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_TRUE(graph->nodes.empty());
  EXPECT_TRUE(graph->edges.empty());
}

}  // namespace
