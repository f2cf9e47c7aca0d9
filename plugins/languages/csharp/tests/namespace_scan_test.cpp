#include "plugins/languages/csharp/namespace_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::csharp::structure {
namespace {

using Lines = std::vector<std::string>;

struct Scanned {
  Lines namespaces;
  // "<name> in <namespace>"
  Lines types;
  // "<line> <target> in <enclosing namespace or -> [absolute] [type|part]"
  Lines usings;
};

const shared::Parser& parser() {
  static const shared::Parser p = *shared::Parser::for_grammar(grammars::by_name("c_sharp"));
  return p;
}

Scanned scanned(std::string_view source) {
  const shared::Tree tree = parser().parse(source).tree;
  EXPECT_TRUE(tree);
  std::vector<CSharpNamespace> namespaces;
  std::vector<CSharpUsing> usings;
  std::vector<CSharpType> types;
  scan(ts_tree_root_node(tree.get()), source, namespaces, usings, types);
  Scanned out;
  for (std::uint32_t i = 1; i <= namespaces.size(); ++i) out.namespaces.push_back(full_name(namespaces, i));
  for (const CSharpType& t : types) out.types.push_back(t.name + " in " + full_name(namespaces, t.scope));
  for (const CSharpUsing& u : usings) {
    std::string line = std::to_string(u.line) + " " + u.target + " in " + (u.scope == 0 ? "-" : full_name(namespaces, u.scope));
    if (u.absolute) line += " absolute";
    if (u.reach == CSharpReach::namespace_or_type) line += " type";
    if (u.reach == CSharpReach::type_part) line += " part";
    out.usings.push_back(line);
  }
  return out;
}

TEST(CSharpScan, NamespacesTakeTheNamesAroundThem) {
  struct Case {
    const char* source;
    Lines namespaces;
  };
  const Case cases[] = {
      {"namespace Acme.Core { class A {} }", {"Acme.Core"}},
      {"namespace Outer { namespace Inner { } namespace Other.Deep { namespace X {} } }",
       {"Outer", "Outer.Inner", "Outer.Other.Deep", "Outer.Other.Deep.X"}},
      {"namespace A {}\nnamespace B {}\nnamespace A {}", {"A", "B", "A"}},
      {"namespace Acme.Web;\nclass C {}", {"Acme.Web"}},
      // File-scoped first: what follows is inside it, a block namespace too.
      {"namespace Acme.Web;\nnamespace Api { }", {"Acme.Web", "Acme.Web.Api"}},
      {"class NoNamespace {}", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(scanned(c.source).namespaces, c.namespaces) << c.source;
}

TEST(CSharpScan, UsingTargetsAndScopes) {
  struct Case {
    const char* source;
    Lines usings;
  };
  const Case cases[] = {
      {"using System;\nusing System.Text;", {"1 System in -", "2 System.Text in -"}},
      {"global using System.Linq;", {"1 System.Linq in -"}},
      // An alias or a static using may name a type.
      {"using static System.Math;", {"1 System.Math in - type"}},
      {"global using static System.Console;", {"1 System.Console in - type"}},
      {"using unsafe static Acme.Native;", {"1 Acme.Native in - type"}},
      {"using Json = Newtonsoft.Json;", {"1 Newtonsoft.Json in - type"}},
      {"using J = Json;", {"1 Json in - type"}},
      {"global using Assert = Acme.Tests.XAssert;", {"1 Acme.Tests.XAssert in - type"}},
      // A type with type arguments: the segments before the first that has
      // them. The alias is never the target, whatever else the directive holds.
      {"using L = System.Collections.Generic.List<int>;", {"1 System.Collections.Generic.List in - part"}},
      {"using static Acme.Core.Box<Acme.Item>;", {"1 Acme.Core.Box in - part"}},
      {"using I = Acme.Outer<int>.Inner;", {"1 Acme.Outer in - part"}},
      {"using I = Acme.Outer.Inner<int>;", {"1 Acme.Outer.Inner in - part"}},
      {"using D = Acme.Map<int>.Entry<string>;", {"1 Acme.Map in - part"}},
      {"using G = global::Acme.Box<int>;", {"1 Acme.Box in - absolute part"}},
      {"using L = List<int>;", {}},
      {"using L = Outer<int>.Inner;", {}},
      {"using G = global::Box<int>;", {}},
      {"using System.Collections.Generic.List<int>;", {}},  // no namespace has type arguments
      {"using P = (int, int);", {}},
      {"using A = int[];", {}},
      {"using unsafe P = int*;", {}},
      {"using I = int;", {}},
      {"using N = Acme.Thing?;", {}},
      // "global::" is dropped and makes the lookup absolute; so does an
      // extern alias, which stays in the name.
      {"using global::System.IO;", {"1 System.IO in - absolute"}},
      {"using global::System;", {"1 System in - absolute"}},
      {"using G = global::Acme.Core;", {"1 Acme.Core in - absolute type"}},
      {"using Lib::Acme.Core;", {"1 Lib::Acme.Core in - absolute"}},
      {"namespace Outer {\n  using Inner;\n  namespace Inner {\n    using static Helpers.Text;\n  }\n}\nusing After;",
       {"2 Inner in Outer", "4 Helpers.Text in Outer.Inner type", "7 After in -"}},
      // Directives after a file-scoped namespace (its siblings in the tree)
      // stand inside it.
      {"using Top;\nnamespace Acme.Web;\nusing Acme.Data;\nusing static Acme.Util.Strings;",
       {"1 Top in -", "3 Acme.Data in Acme.Web", "4 Acme.Util.Strings in Acme.Web type"}},
      // Statements that start with `using` are no directives.
      {"class C { void M() { using (var s = Open()) {} using var t = Open(); } }", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(scanned(c.source).usings, c.usings) << c.source;
}

TEST(CSharpScan, TypesOfNamespacesOutsideOtherTypes) {
  const Scanned s = scanned(
      "class Top { }\n"
      "namespace Acme {\n"
      "  public partial class Box<T> { class Inner { } }\n"
      "  struct S { } interface I { } enum E { A } record R(int X); delegate void D();\n"
      "  namespace Core { static class Helpers { struct Deep { } } }\n"
      "}\n"
      "namespace Acme.Web;\n"
      "class Page { }\n");
  EXPECT_EQ(s.types, (Lines{"Box in Acme", "S in Acme", "I in Acme", "E in Acme", "R in Acme", "D in Acme",
                            "Helpers in Acme.Core", "Page in Acme.Web"}));
}

TEST(CSharpScan, BytesThatAreNotUtf8OutsideNamesChangeNothing) {
  const Scanned s = scanned("// caf\xE9\nnamespace Acme {\n  using Sys; // \xFF\n  class C { string s = \"\xFE\"; }\n}\n");
  EXPECT_EQ(s.namespaces, (Lines{"Acme"}));
  EXPECT_EQ(s.usings, (Lines{"3 Sys in Acme"}));
}

TEST(CSharpScan, DeepNestingIsWalkedWithoutTheCallStack) {
  std::string source;
  const int depth = 2000;
  for (int i = 0; i < depth; ++i) source += "namespace N {";
  source += " using Deep; ";
  for (int i = 0; i < depth; ++i) source += "}";
  const Scanned s = scanned(source);
  ASSERT_EQ(s.namespaces.size(), static_cast<size_t>(depth));
  ASSERT_EQ(s.usings.size(), 1u);
  EXPECT_EQ(s.usings[0].substr(0, 9), "1 Deep in");
  EXPECT_EQ(s.usings[0].size(), std::string("1 Deep in ").size() + depth * 2 - 1);
}

// Each namespace keeps its own name and a link to the one around it: the
// names of a deep nest add up to the source's size, not to its square.
TEST(CSharpScan, NestedNamesAreKeptOnce) {
  const shared::Tree tree = parser().parse("namespace A { namespace B.C { namespace D {} } namespace E {} }").tree;
  std::vector<CSharpNamespace> namespaces;
  std::vector<CSharpUsing> usings;
  std::vector<CSharpType> types;
  scan(ts_tree_root_node(tree.get()), "namespace A { namespace B.C { namespace D {} } namespace E {} }", namespaces,
       usings, types);
  EXPECT_EQ(namespaces, (std::vector<CSharpNamespace>{{"A", 0}, {"B.C", 1}, {"D", 2}, {"E", 1}}));
  EXPECT_EQ(full_name(namespaces, 3), "A.B.C.D");
  EXPECT_EQ(full_name(namespaces, 0), "");
}

// What `scan_text` reads of a file: its namespaces, types and usings as
// `scanned` shows them, and the namespace declarations it could not read.
struct TextScanned {
  Scanned found;
  std::uint32_t unread = 0;
  std::uint32_t unread_line = 0;
};

TextScanned text_scanned(std::string_view source) {
  const std::optional<CSharpFileScan> scan = scan_text(parser(), "A.cs", source);
  EXPECT_TRUE(scan);
  TextScanned out;
  if (!scan) return out;
  for (std::uint32_t i = 1; i <= scan->namespaces.size(); ++i) {
    out.found.namespaces.push_back(full_name(scan->namespaces, i));
  }
  for (const CSharpType& t : scan->types) out.found.types.push_back(t.name + " in " + full_name(scan->namespaces, t.scope));
  for (const CSharpUsing& u : scan->usings) {
    out.found.usings.push_back(std::to_string(u.line) + " " + u.target + " in " +
                               (u.scope == 0 ? "-" : full_name(scan->namespaces, u.scope)));
  }
  out.unread = scan->unread_namespaces;
  out.unread_line = scan->unread_line;
  return out;
}

// Branches of `#if` groups that split a declaration between them: the
// grammar, reading every branch at once, loses the namespace around them,
// which one branch per group keeps.
TEST(CSharpScan, BranchesThatSplitADeclarationKeepTheNamespace) {
  struct Case {
    const char* name;
    const char* source;
    Lines namespaces;
    Lines types;
    Lines usings;
  };
  const Case cases[] = {
      {"a method's signature and its opening brace in each branch",
       "using System;\n"
       "#if RING_SPANS && RING_POOLED\n"
       "using System.Buffers.Binary;\n"
       "#endif\n"
       "namespace Acme.Rings\n"
       "{\n"
       "    public class Ring\n"
       "    {\n"
       "#if RING_SPANS && RING_POOLED\n"
       "        public unsafe void Put<T>(int at, Span<T> values)\n"
       "        {\n"
       "#elif RING_SPANS\n"
       "        public void Put<T>(int at, ReadOnlySpan<T> values)\n"
       "        {\n"
       "#else\n"
       "        public void Put<T>(int at, T[] values)\n"
       "        {\n"
       "#endif\n"
       "            at = 0;\n"
       "        }\n"
       "    }\n"
       "}\n",
       {"Acme.Rings"},
       {"Ring in Acme.Rings"},
       // The directive of the branch left out is read as the grammar
       // reads every other.
       {"1 System in -", "3 System.Buffers.Binary in -"}},
      {"a class's head in each branch",
       "namespace Acme.Core\n"
       "{\n"
       "#if NET8\n"
       "    public sealed class Pool : Base, IDisposable\n"
       "#else\n"
       "    public sealed class Pool : Base\n"
       "#endif\n"
       "    {\n"
       "#if NET8\n"
       "        public void Put(Span<byte> x)\n"
       "        {\n"
       "#else\n"
       "        public void Put(byte[] x)\n"
       "        {\n"
       "#endif\n"
       "        }\n"
       "    }\n"
       "    class Other {}\n"
       "}\n",
       {"Acme.Core"},
       {"Pool in Acme.Core", "Other in Acme.Core"},
       {}},
      {"a directive inside the namespace, in the branch kept and left out",
       "namespace Acme.Core\n"
       "{\n"
       "#if !NET8\n"
       "    using Acme.Old;\n"
       "#else\n"
       "    using Acme.New;\n"
       "#endif\n"
       "    class Pool\n"
       "    {\n"
       "#if NET8\n"
       "        void Put(Span<byte> x)\n"
       "        {\n"
       "#else\n"
       "        void Put(byte[] x)\n"
       "        {\n"
       "#endif\n"
       "        }\n"
       "    }\n"
       "}\n",
       {"Acme.Core"},
       {"Pool in Acme.Core"},
       {"4 Acme.Old in Acme.Core"}},
  };
  for (const Case& c : cases) {
    const TextScanned scanned = text_scanned(c.source);
    EXPECT_EQ(scanned.found.namespaces, c.namespaces) << c.name;
    EXPECT_EQ(scanned.found.types, c.types) << c.name;
    EXPECT_EQ(scanned.found.usings, c.usings) << c.name;
    EXPECT_EQ(scanned.unread, 0u) << c.name;
  }
}

// A namespace declaration the parse cannot read, whatever the branches,
// is counted with the line of its keyword; one read is not.
TEST(CSharpScan, UnreadNamespacesAreCounted) {
  struct Case {
    const char* source;
    std::uint32_t unread;
    std::uint32_t line;
  };
  const Case cases[] = {
      {"using System;\nnamespace Acme.Broken\n{\n    class B { void F() { }\n    void G( { }\n}\n", 1, 2},
      {"namespace A {}\n#if X\nnamespace Acme.Broken\n{\n    class B { void G( { } }\n}\n#endif\n", 0, 0},
      {"#if X\n#endif\nnamespace Acme.Broken\n{\n    class B { void G( { }\n}\n", 1, 3},
      // A syntax error that leaves the namespace whole.
      {"namespace Acme.Fine\n{\n    class B { void F() { int[] a = {1, 2; } }\n}\n", 0, 0},
  };
  for (const Case& c : cases) {
    const TextScanned scanned = text_scanned(c.source);
    EXPECT_EQ(scanned.unread, c.unread) << c.source;
    EXPECT_EQ(scanned.unread_line, c.line) << c.source;
  }
}

TEST(CSharpScan, FileScan) {
  shared_test::TempTree tree;
  tree.file("A.cs", "namespace A;\r\nusing B;\n\n");
  const auto scan = scan_file(parser(), tree.path("A.cs"));
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->path, tree.path("A.cs"));
  EXPECT_EQ(scan->loc, 4);
  EXPECT_EQ(scan->namespaces, (std::vector<CSharpNamespace>{{"A", 0}}));
  ASSERT_EQ(scan->usings.size(), 1u);
  EXPECT_EQ(scan->usings[0], (CSharpUsing{"B", 2, 1, false}));
  tree.file("Empty.cs");
  EXPECT_EQ(scan_file(parser(), tree.path("Empty.cs"))->loc, 1);
  EXPECT_FALSE(scan_file(parser(), tree.path("Missing.cs")));
}

}  // namespace
}  // namespace plugins::csharp::structure
