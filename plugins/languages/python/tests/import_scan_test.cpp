/*
 * Tests the Python import scanner. Each test parses source through the scan helper with the
 * registered python grammar, walks the root node with structure::imports and compares the
 * PythonImport records it collects: dotted module, imported names and 1-based line. The tests
 * cover every import form, recovery around syntax errors, text that is not UTF-8, nesting too deep
 * for recursion, and whether the statement-only walk finds the same imports as the walk over every
 * node.
 */
#include "plugins/languages/python/import_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/utf8.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace {

using plugins::python::PythonImport;
using Imports = std::vector<PythonImport>;

}  // namespace

namespace plugins::python {
// gtest looks this up by argument-dependent lookup, so it must sit in PythonImport's own
// namespace; a failed comparison then prints module, names and line instead of raw bytes.
void PrintTo(const PythonImport& one, std::ostream* out) {
  *out << "{\"" << one.module << "\" [";
  for (const std::string& name : one.names) *out << " \"" << name << "\"";
  *out << " ] line " << one.line << "}";
}
}  // namespace plugins::python

namespace {

using plugins::python::structure::Reach;

// Reach defaults to statements, the walk the tests compare against Reach::every_node. EXPECT is
// used rather than ASSERT because gtest's ASSERT macros only work in functions that return void.
Imports scan(std::string_view source, Reach reach = Reach::statements) {
  auto parser = plugins::shared::Parser::for_grammar(plugins::grammars::by_name("python"));
  EXPECT_TRUE(parser);
  const plugins::shared::Tree tree = parser->parse(source).tree;
  EXPECT_NE(tree, nullptr);
  Imports out;
  // Results are appended to out in source order, which the expected vectors rely on.
  plugins::python::structure::imports(ts_tree_root_node(tree.get()), source, out, reach);
  return out;
}

TEST(PythonImportScan, ReadsEveryFormOfImport) {
  struct Case {
    const char* source;
    Imports found;
  };
  const Case cases[] = {
      {"import os\n", {{"os", {}, 1}}},
      {"import a, b.c as d\n", {{"a", {}, 1}, {"b.c", {}, 1}}},
      {"import numpy.linalg as la\n", {{"numpy.linalg", {}, 1}}},
      {"from x import y, z as w\n", {{"x", {"y", "z"}, 1}}},
      {"from x import (\n  y,\n  z,\n)\n", {{"x", {"y", "z"}, 1}}},
      {"from x import *\n", {{"x", {}, 1}}},
      {"from . import a\n", {{".", {"a"}, 1}}},
      {"from ..pkg.sub import f\n", {{"..pkg.sub", {"f"}, 1}}},
      {"from __future__ import annotations\n", {}},
      {"\n\nimport os\nimport os\n", {{"os", {}, 3}, {"os", {}, 4}}},
      {"def f():\n    import inner\nclass C:\n    if x:\n        from m import n\n",
       {{"inner", {}, 2}, {"m", {"n"}, 5}}},
      {"try:\n    import fast\nexcept ImportError:\n    import slow\n", {{"fast", {}, 2}, {"slow", {}, 4}}},
      {"x = 1\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.source), c.found) << c.source;
}

TEST(PythonImportScan, ReadsImportsAroundSyntaxErrors) {
  const Imports found = scan("import os\ndef broken(:\n    pass\nimport sys\n");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), (PythonImport{"os", {}, 1}));
  EXPECT_EQ(found.back(), (PythonImport{"sys", {}, 4}));
}

TEST(PythonImportScan, KeepsOnlyUtf8TextFromAFileThatIsNot) {
  // Latin-1 bytes never become part of a name: the grammar stops the name
  // before them.
  for (const char* source : {"import caf\xe9\nimport ok\n", "from caf\xe9 import x\nimport ok\n",
                             "from m import caf\xe9, ok\nimport ok\n"}) {
    const Imports found = scan(source);
    ASSERT_FALSE(found.empty()) << source;
    // The line is copied from the result, so only the module and its names must match "ok".
    EXPECT_EQ(found.back(), (PythonImport{"ok", {}, found.back().line})) << source;
    for (const PythonImport& one : found) {
      EXPECT_TRUE(text::is_valid_utf8(one.module)) << source;
      for (const std::string& name : one.names) EXPECT_TRUE(text::is_valid_utf8(name)) << source;
    }
  }
}

// Each '(' adds a level of nesting to the tree.
TEST(PythonImportScan, ReadsATreeOfAnyDepth) {
  // A 200,000-deep expression: a recursive walk would overflow the stack.
  constexpr size_t kDepth = 200000;
  std::string source = "import first\nx = ";
  source.append(kDepth, '(');
  source += '1';
  source.append(kDepth, ')');
  source += "\nimport last\n";
  EXPECT_EQ(scan(source), (Imports{{"first", {}, 1}, {"last", {}, 3}}));
}

// The walk that enters only statement holders finds what the walk over
// every node finds: an import in the body of every kind of compound
// statement and clause, on a one-line body, after decorators, and in
// subtrees broken by syntax errors, including errors inside expressions.
TEST(PythonImportScan, StatementWalkFindsWhatTheFullWalkFinds) {
  struct Case {
    const char* source;
    size_t found;
  };
  const Case cases[] = {
      {"if a:\n    import i1\nelif b:\n    import i2\nelse:\n    import i3\n", 3},
      {"for x in y:\n    import f1\nelse:\n    import f2\nwhile c:\n    import w1\nelse:\n    import w2\n", 4},
      {"try:\n    import t1\nexcept E:\n    import t2\nelse:\n    import t3\nfinally:\n    import t4\n", 4},
      {"try:\n    pass\nexcept* E:\n    import g1\n", 1},
      {"with open(p) as f, g:\n    import w\nasync def f():\n    async with a:\n        import aw\n"
       "    async for x in y:\n        import af\n", 3},
      {"match v:\n    case 1:\n        import m1\n    case _:\n        from m2 import n\n", 2},
      {"@dec\ndef f():\n    import d1\n@dec\nclass C:\n    @staticmethod\n    def g():\n        import d2\n", 2},
      {"if a: import one; import two\nclass C: from x import y\ndef f(): import z\n", 4},
      {"x = [i for i in range(3)]\nf = lambda: 1\ny = {k: (v if v else w) for k, v in d}\nimport end\n", 1},
      {"def f(:\n    import e1\nx = foo(\nimport e2\n)\nimport e3\n", 0},
      {"x = [1, 2\nimport e4\ny = {\n  'a': (\nfrom e5 import z\n", 0},
      {"class C(\n    import e6\n):\n    if (a +\n        import e7):\n        import e8\n", 0},
  };
  // The full walk is taken as the reference. The statement walk must match it exactly, whatever it
  // finds.
  for (const Case& c : cases) {
    const Imports full = scan(c.source, Reach::every_node);
    EXPECT_EQ(scan(c.source), full) << c.source;
    // A count of 0 pins no size. In those error cases only agreement between the two walks is
    // checked.
    if (c.found != 0) {
      EXPECT_EQ(full.size(), c.found) << c.source;
    }
  }
}

}  // namespace

