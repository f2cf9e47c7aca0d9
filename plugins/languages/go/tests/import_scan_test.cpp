/*
 * Checks the Go import scanner on sources parsed with the go grammar, each import shown as its
 * path and line. imports_of builds the parser, parses the source, then hands the root node and the
 * source text to imports, which appends what it finds to a vector. It formats the results in the
 * order found. The tests cover each form of import spec, code with syntax errors, and a tree too
 * deep to walk by recursion.
 */
#include "plugins/languages/go/import_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace {

using Lines = std::vector<std::string>;

// "path@line" per import found in `source`.
Lines imports_of(const std::string& source) {
  auto parser = plugins::shared::Parser::for_grammar(plugins::grammars::by_name("go"));
  EXPECT_TRUE(parser) << parser.error().message();
  // A parser that cannot be built has already failed the test above, and the empty list keeps the
  // code below from using it.
  if (!parser) return {};
  const plugins::shared::Tree tree = parser->parse(source).tree;
  EXPECT_TRUE(tree);
  std::vector<plugins::go::GoImport> found;
  plugins::go::structure::imports(ts_tree_root_node(tree.get()), source, found);
  Lines out;
  // Lines count from 1, so an import on the third line of the source shows as "fmt@3".
  for (const auto& one : found) out.push_back(std::string(one.path) + "@" + std::to_string(one.line));
  return out;
}

TEST(GoImports, EveryFormOfImportSpec) {
  const struct {
    const char* what;
    const char* source;
    Lines found;
  } cases[] = {
      {"single", "package a\n\nimport \"fmt\"\n", {"fmt@3"}},
      {"grouped, named, dot and blank",
       "package a\n\nimport (\n\t\"os\"\n\tj \"encoding/json\"\n\t. \"math\"\n\t_ \"embed\"\n)\n",
       {"os@4", "encoding/json@5", "math@6", "embed@7"}},
      {"two declarations", "package a\nimport \"a/b\"\nimport (\"c\"; \"d\")\n", {"a/b@2", "c@3", "d@3"}},
      {"an empty literal gives nothing", "package a\nimport (\n\t\"\"\n\t\"x\"\n)\n", {"x@4"}},
      {"a raw string is not read", "package a\nimport `fmt`\n", {}},
      {"escapes stay as written", "package a\nimport \"a\\x2fb\"\n", {"a\\x2fb@2"}},
      {"strings elsewhere are no imports", "package a\nvar s = \"fmt\"\nfunc f() { g(\"os\") }\n", {}},
      {"no imports", "package a\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(imports_of(c.source), c.found) << c.what;
}

TEST(GoImports, SyntaxErrorsKeepTheImportsStillRecognisable) {
  EXPECT_EQ(imports_of("package a\n\nimport (\n\t\"fmt\"\n\t\"os\"\n)\n\nfunc f( {\n\treturn (\n}\n"),
            (Lines{"fmt@4", "os@5"}));
  EXPECT_EQ(imports_of("package a\n)\nimport \"os\"\ntype T struct {\nimport \"io\"\n}\n"),
            (Lines{"os@3", "io@5"}));
  // An import inside a function body is read as a statement, no declaration.
  EXPECT_EQ(imports_of("package a\nfunc f() {\nimport \"strings\"\n}\n"), Lines{});
}

TEST(GoImports, DeepTreesAreWalkedWithoutRecursion) {
  // Tens of thousands of nested parentheses around an error: a recursive
  // search would run out of stack long before the end.
  const size_t depth = 50000;
  std::string source = "package a\nimport \"fmt\"\nvar x = " + std::string(depth, '(') + "1 +" + std::string(depth, ')') +
                       "\nimport \"os\"\n";
  const Lines found = imports_of(source);
  // Only the first import is checked, so nothing is asserted about what the parser makes of the
  // text after the unbalanced parentheses.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), "fmt@2");
}

}  // namespace
