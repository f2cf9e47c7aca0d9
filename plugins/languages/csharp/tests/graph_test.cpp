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

// A using reaches every file that declares its namespace: the edges name
// each file, and each external namespace, by one shared id.
TEST_F(CSharpGraph, TheEdgesToAFileShareItsId) {
  tree.file("A.cs", "using Acme.Core;\nusing System;\n");
  tree.file("B.cs", "using Acme.Core;\nusing System;\n");
  tree.file("C.cs", "namespace Acme.Core { }\n");
  const api::FileGraph graph = build();
  EXPECT_EQ(edges(graph), (Lines{"A.cs > C.cs @1", "A.cs > ext:System @2", "B.cs > C.cs @1", "B.cs > ext:System @2"}));
  const std::vector<api::Edge>& e = graph.edges;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_TRUE(e[0].source.same(e[1].source));
  EXPECT_TRUE(e[0].target.same(e[2].target));
  EXPECT_TRUE(e[1].target.same(e[3].target));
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

// An alias or a static using that names a type links to the files of the
// namespace holding it: the longest leading part of its name that a project
// file declares, looked up from the namespace the directive stands in.
TEST_F(CSharpGraph, TypesNamedByAliasesAndStaticUsingsReachTheirNamespace) {
  tree.file("Assert.cs", "namespace Acme.Tests { public class XAssert { } public static class Helpers { } }\n");
  tree.file("Core.cs", "namespace Acme.Core { class Box<T> { } class Outer { public class User { } } }\n");
  tree.file("Core2.cs", "namespace Acme.Core;\nclass More { }\n");
  tree.file("Uses.cs",
            "using Assert = Acme.Tests.XAssert;\n"
            "using static Acme.Tests.Helpers;\n"
            "global using N = Acme.Tests;\n"
            "using User = Acme.Core.Outer.User;\n"
            "using B = Acme.Core.Box<int>;\n"
            "using static System.Math;\n"
            "using L = System.Collections.Generic.List<Acme.Core.Outer>;\n"
            "using Acme.Tests.Missing;\n"
            "using M = Acme.Missing;\n"
            "using F = System.IO.File;\n"
            "using Q = Acme.Core.Nope.Thing;\n");
  tree.file("Own.cs", "using static Acme.Own.T;\nusing O = Acme.Own.T<int>;\nnamespace Acme.Own { class T { } }\n");
  tree.file("Inside.cs", "namespace Acme.Api { using static Core.Outer; }\n");
  tree.file("Scoped.cs", "namespace Acme.Web;\nusing X = Core.Box<int>;\nusing Y = global::Core.Box<int>;\n");
  EXPECT_EQ(edges_of(), (Lines{
                            "Inside.cs > Core.cs @1",  // Acme.Core, from inside Acme.Api
                            "Inside.cs > Core2.cs @1",
                            "Scoped.cs > Core.cs @2",  // Acme.Core, from inside Acme.Web
                            "Scoped.cs > Core2.cs @2",
                            "Uses.cs > Assert.cs @1",
                            "Uses.cs > Assert.cs @2",
                            "Uses.cs > Assert.cs @3",  // an alias of the namespace itself
                            "Uses.cs > Core.cs @4",    // a nested type
                            "Uses.cs > Core2.cs @4",
                            "Uses.cs > Core.cs @5",  // type arguments
                            "Uses.cs > Core2.cs @5",
                            "Uses.cs > ext:System.Math @6",
                            // a plain using names a namespace, never a type
                            "Uses.cs > ext:Acme.Tests.Missing @8",
                            "Uses.cs > ext:Acme.Missing @9",  // Acme itself is declared nowhere
                            "Uses.cs > ext:System.IO.File @10",
                            // Nope is no type of Acme.Core, so Thing is no type nested there
                            "Uses.cs > ext:Acme.Core.Nope.Thing @11",
                        }));
  // A type of the file's own namespace gives neither an edge nor an
  // external node; nor does a type with type arguments that no project
  // namespace holds.
  Lines externals = nodes(build());
  std::erase_if(externals, [](const std::string& node) { return !node.starts_with("ext:"); });
  EXPECT_EQ(externals, (Lines{
                           "ext:System.Math external System.Math external=true",
                           "ext:Acme.Tests.Missing external Acme.Tests.Missing external=true",
                           "ext:Acme.Missing external Acme.Missing external=true",
                           "ext:System.IO.File external System.IO.File external=true",
                           "ext:Acme.Core.Nope.Thing external Acme.Core.Nope.Thing external=true",
                       }));

  // A project that declares System (a stand-in for a type of a newer
  // framework) holds a type one segment past it, but no type of another
  // namespace below it that the project does not declare: System.IO.File,
  // System.Collections.Generic.List.
  tree.file("System.cs", "namespace System { class TimeProvider { } }\n");
  Lines with_system = edges_of();
  std::erase_if(with_system, [](const std::string& edge) { return edge.find("System") == std::string::npos; });
  EXPECT_EQ(with_system, (Lines{"Uses.cs > System.cs @6", "Uses.cs > ext:System.IO.File @10"}));
}

// A namespace that only test files declare, while they are left out, is
// neither a file of the graph nor a library: a production file's using of
// it gives no edge and no external node.
TEST_F(CSharpGraph, TestFilesFollowTheSwitch) {
  tree.file("src/App.cs",
            "using Acme.Testing;\n"
            "using Acme.Shared;\n"
            "using Acme.Missing;\n"
            "using static Acme.Testing.Fixtures;\n"
            "using Probe = Acme.Specs.Probe;\n"
            "namespace Acme { using Testing; }\n"
            "using Acme.Bench;\n"
            "using Acme.Odd;\n"
            "using Acme.Nested;\n");
  tree.file("src/Shared.cs", "namespace Acme.Shared { }\n");
  tree.file("tests/Fixtures.cs", "namespace Acme.Testing { class Fixtures { } }\n");
  tree.file("src/AppTests.cs", "namespace Acme.Testing { }\nnamespace Acme.Shared { }\nusing App;\n");
  tree.file("Acme.Tests/Checks.cs", "using static Acme.Testing.Fixtures;\n");
  tree.file("Acme.Specs/Probe.cs", "namespace Acme.Specs { class Probe { } }\n");
  // Read from the text, parsed (a comment may hide anything), nested.
  tree.file("tests/Bench.cs", "namespace Acme.Bench;\n");
  tree.file("tests/Odd.cs", "// namespace of odd ones\nnamespace Acme.Odd { }\n");
  tree.file("tests/Nested.cs", "namespace Acme { namespace Nested { } }\n");
  EXPECT_EQ(edges_of(true), (Lines{"src/App.cs > src/Shared.cs @2", "src/App.cs > ext:Acme.Missing @3"}));
  EXPECT_EQ(nodes(build(true)), (Lines{
                                    "src/App.cs file App.cs loc=10",
                                    "ext:Acme.Missing external Acme.Missing external=true",
                                    "src/Shared.cs file Shared.cs loc=2",
                                }));
  EXPECT_EQ(edges_of(false), (Lines{
                                 "Acme.Tests/Checks.cs > src/AppTests.cs @1",
                                 "Acme.Tests/Checks.cs > tests/Fixtures.cs @1",
                                 "src/App.cs > src/AppTests.cs @1",
                                 "src/App.cs > tests/Fixtures.cs @1",
                                 "src/App.cs > src/AppTests.cs @2",
                                 "src/App.cs > src/Shared.cs @2",
                                 "src/App.cs > ext:Acme.Missing @3",
                                 "src/App.cs > src/AppTests.cs @4",
                                 "src/App.cs > tests/Fixtures.cs @4",
                                 "src/App.cs > Acme.Specs/Probe.cs @5",
                                 "src/App.cs > src/AppTests.cs @6",
                                 "src/App.cs > tests/Fixtures.cs @6",
                                 "src/App.cs > tests/Bench.cs @7",
                                 "src/App.cs > tests/Odd.cs @8",
                                 "src/App.cs > tests/Nested.cs @9",
                                 "src/AppTests.cs > ext:App @3",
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
