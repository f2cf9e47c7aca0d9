#include "plugins/languages/csharp/graph.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using shared_test::Lines;

// Builds the graph of a temporary tree and shows it with paths relative to
// the tree: nodes as "id kind name attributes", edges as "source > target @line".
class CSharpGraph : public ::testing::Test {
 protected:
  api::FileGraph build(bool skip_tests = true) const {
    return plugins::csharp::structure::build(tree.root(), skip_tests, plugins::walker::Switches{}).value();
  }

  Lines nodes(const api::FileGraph& graph) const { return lines.nodes(graph); }
  Lines edges(const api::FileGraph& graph) const { return lines.edges(graph); }

  Lines edges_of(bool skip_tests = true) const { return edges(build(skip_tests)); }

  shared_test::TempTree tree;
  shared_test::GraphLines lines{tree.root()};
};

TEST_F(CSharpGraph, FileAndExternalNodes) {
  tree.file("A.cs", "using System;\nusing static System.Math;\nnamespace Acme.Core { }\n");
  tree.file("B.cs", "\n\nusing System;\n");
  tree.file("Empty.cs");
  tree.file("notes.txt", "using Other;\n");
  tree.file("obj/Gen.cs", "using Generated;\n");
  const api::FileGraph graph = build();
  EXPECT_EQ(nodes(graph), (Lines{
                              "A.cs file A.cs loc=4",
                              "ext:System external System external=true",
                              "ext:System.Math external System.Math external=true",
                              "B.cs file B.cs loc=4",
                              "Empty.cs file Empty.cs loc=1",
                          }));
  EXPECT_EQ(edges(graph), (Lines{"A.cs > ext:System @1", "A.cs > ext:System.Math @2", "B.cs > ext:System @3"}));
}

TEST_F(CSharpGraph, UsingReachesEveryDeclaringFileButItsOwn) {
  tree.file("A.cs", "using Acme.Core;\nusing Acme.Core;\n");
  tree.file("B.cs", "namespace Acme.Core { }\n");
  tree.file("C.cs", "namespace Acme.Core;\nusing Acme.Core;\nusing Own;\nnamespace Own {}\n");
  tree.file("D.cs", "namespace Acme.Data { namespace Acme.Core { } }\nnamespace Acme { namespace Core { } }\n");
  EXPECT_EQ(edges_of(), (Lines{
                            "A.cs > B.cs @1",
                            "A.cs > C.cs @1",
                            "A.cs > D.cs @1",
                            "A.cs > B.cs @2",  // a repeated directive repeats its edges
                            "A.cs > C.cs @2",
                            "A.cs > D.cs @2",
                            "C.cs > B.cs @2",  // not to C.cs itself
                            "C.cs > D.cs @2",
                        }));
  // `using Own;` in C.cs finds Acme.Core.Own, declared by C.cs alone: no
  // edge and no external node.
  for (const std::string& node : nodes(build())) EXPECT_FALSE(node.starts_with("ext:")) << node;
}

TEST_F(CSharpGraph, NamesResolveFromTheInnermostNamespaceOutwards) {
  tree.file("Nested.cs", "namespace Outer { namespace Inner { } }\n");
  tree.file("Top.cs", "namespace Inner { }\nnamespace Outer.Deep.Inner { }\n");
  tree.file("UsesQualified.cs", "using Outer.Inner;\n");
  tree.file("UsesInside.cs", "namespace Outer { using Inner; }\n");
  tree.file("UsesTop.cs", "using Inner;\n");
  tree.file("UsesDeep.cs", "namespace Outer.Deep.Middle;\nusing Inner;\n");
  tree.file("UsesGlobal.cs", "namespace Outer { using global::Inner; using G = global::Outer.Inner; }\n");
  tree.file("UsesMissing.cs", "namespace Outer { using Missing.Name; }\n");
  EXPECT_EQ(edges_of(), (Lines{
                            "UsesDeep.cs > Top.cs @2",  // Outer.Deep.Inner before Outer.Inner and Inner
                            "UsesGlobal.cs > Top.cs @1",
                            "UsesGlobal.cs > Nested.cs @1",
                            "UsesInside.cs > Nested.cs @1",
                            "UsesMissing.cs > ext:Missing.Name @1",
                            "UsesQualified.cs > Nested.cs @1",
                            "UsesTop.cs > Top.cs @1",
                        }));
}

TEST_F(CSharpGraph, TestFilesFollowTheSwitch) {
  tree.file("src/App.cs", "using Acme.Testing;\n");
  tree.file("tests/Fixtures.cs", "namespace Acme.Testing { }\n");
  tree.file("src/AppTests.cs", "namespace Acme.Testing { }\nusing App;\n");
  EXPECT_EQ(edges_of(true), (Lines{"src/App.cs > ext:Acme.Testing @1"}));
  EXPECT_EQ(edges_of(false), (Lines{
                                 "src/App.cs > src/AppTests.cs @1",
                                 "src/App.cs > tests/Fixtures.cs @1",
                                 "src/AppTests.cs > ext:App @2",
                             }));
}

TEST_F(CSharpGraph, FilesThatCannotBeReadAreNamedInOneWarning) {
  tree.file("A.cs", "using B;\n");
  tree.file("B.cs", "namespace B { }\n");
  ::testing::internal::CaptureStderr();
  const api::FileGraph graph = plugins::csharp::structure::graph_of(
      tree.root(), {tree.path("A.cs"), tree.path("Gone.cs"), tree.path("B.cs"), tree.path("sub/Lost.cs")}).value();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(nodes(graph), (Lines{"A.cs file A.cs loc=2", "B.cs file B.cs loc=2"}));
  EXPECT_EQ(edges(graph), (Lines{"A.cs > B.cs @1"}));
  EXPECT_NE(log.find("] ⚠ csharp: 2 file(s) left out, they cannot be read or parsed: Gone.cs, sub/Lost.cs\n"),
            std::string::npos)
      << log;

  ::testing::internal::CaptureStderr();
  build();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
