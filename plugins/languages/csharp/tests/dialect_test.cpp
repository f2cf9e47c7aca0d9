// The C# dialect over the shipped C# tables: method, constructor and local
// function units, lambdas and anonymous methods, the cognitive rules.
#include <gtest/gtest.h>

#include <string>

#include "plugins/engine/tests/blank_rows.hpp"
#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/line_counts.hpp"
#include "plugins/engine/tests/line_ends.hpp"
#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/languages/csharp/dialect.hpp"

namespace plugins::csharp {
namespace {

api::AstMetrics file(std::string_view text) { return engine::testing::measure(text, dialect::build()); }

std::string in_method(std::string_view body) {
  return "class A {\n  void M(bool a, bool b, bool c, bool d, int x) {\n" + std::string(body) + "\n  }\n}\n";
}

TEST(CSharpDialect, UnitKinds) {
  const std::string text =
      "class A {\n"
      "  public A(int x) {}\n"
      "  int M(int a, int b) {\n"
      "    int Local(int c) { return c; }\n"
      "    return Local(a);\n"
      "  }\n"
      "}\n";
  const auto units = engine::function_units(text, dialect::build());
  struct Expected {
    const char* name;
    const char* kind;
    std::uint32_t line;
    double args;
  };
  const Expected expected[] = {{"A", "method", 2, 1}, {"M", "method", 3, 3}, {"Local", "function", 4, 1}};
  ASSERT_EQ(units.size(), std::size(expected));
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(units[i].name, expected[i].name);
    EXPECT_EQ(units[i].kind, expected[i].kind);
    EXPECT_EQ(units[i].start_line, expected[i].line);
    EXPECT_EQ(units[i].metrics.args, expected[i].args);
  }
}

TEST(CSharpDialect, Cognitive) {
  struct Case {
    const char* body;
    double expected;
  };
  const Case cases[] = {
      {"", 0},
      {"if (a) {} else {}", 2},
      // The first else leads to an if: it adds nothing, the nested if adds 2.
      {"if (a) {} else if (b) {} else {}", 4},
      {"foreach (var i in xs) { if (a) {} }", 3},
      {"if (a && b && c) {}", 2},
      {"if (a && b || c) {}", 3},
      // Nothing ends the run between statements.
      {"var p = a || b; var q = c || d;", 1},
      {"try {} catch (E e) { if (a) {} }", 3},
      {"F(y => { if (y) {} });", 2},
      {"F(delegate (int y) { if (a) {} });", 2},
      {"var v = a ? 1 : 2;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(file(in_method(c.body)).cognitive, c.expected);
  }
}

TEST(CSharpDialect, ClosuresAndArguments) {
  struct Case {
    const char* body;
    double closures, args;
  };
  // The method's own five parameters come first.
  const Case cases[] = {
      {"F(y => y);", 1, 6},
      {"F((y, z) => y);", 1, 7},
      {"F(delegate (int y) { });", 1, 6},
      {"F(() => 1);", 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const api::AstMetrics m = file(in_method(c.body));
    EXPECT_EQ(m.closures, c.closures);
    EXPECT_EQ(m.args, c.args);
    EXPECT_EQ(m.spaces, 3);  // the file, the method and the closure
  }
}

TEST(CSharpDialect, SwitchSectionsAreBranches) {
  const api::AstMetrics m = file(in_method("switch (x) { case 1: break; case 2: break; default: break; }"));
  EXPECT_EQ(m.branches, 3);
  EXPECT_EQ(m.cognitive, 1);
}

TEST(CSharpDialect, HalsteadCountsPredefinedTypesAsOperands) {
  const api::AstMetrics m = file("class A { int x = 1; }");
  EXPECT_EQ(m.eta2, 4);  // A int x 1
  EXPECT_EQ(m.eta1, 4);  // class { = ; (a closing brace is no operator)
}

TEST(CSharpDialect, BlankLinesAtEveryEndOfAFile) {
  engine::testing::expect_blank_lines_at_every_end("class A {}", file);
}

// A row is one line however many comments it holds, and a row that holds
// code is no comment line of its own.
TEST(CSharpDialect, ARowIsOneLine) {
  engine::testing::expect_line_counts(
      {
          {"/* a\n b */ // c\nclass A {}\n", 1, 2, 0},
          {"/* a */ /* b */\nclass A {}\n", 1, 1, 0},
          {"class A {} /* a */ // b\n", 1, 1, 0},
          {"/* a\n b */ class A {} // c\n", 1, 2, 0},
          {"class A { int a; /* a\n b */ int b; }\n", 2, 2, 0},
      },
      file);
}

// A token the parser inserts after a syntax error has no text: it starts no
// row (a comment-only row stays one), and counts as the written token does.
TEST(CSharpDialect, InsertedTokensStartNoRow) {
  engine::testing::expect_inserted_tokens_start_no_row(
      {
          {"class A {\n  void F() {\n    int x = 1\n    // c\n    int y = 2;\n  }\n}\n",
           "class A {\n  void F() {\n    int x = 1;\n    // c\n    int y = 2;\n  }\n}\n", 6, 1, 0},
          // An inserted name: the grammar hides the inserted token inside an
          // identifier of no text, which is not marked missing itself.
          {"class A {\n  int x = a +\n  // c\n  ;\n}\n", "class A {\n  int x = a + b\n  // c\n  ;\n}\n", 4, 1, 0},
      },
      dialect::build());
}

// A row of white space alone inside a verbatim or raw string is no blank
// line.
TEST(CSharpDialect, BlankRowsInsideStrings) {
  engine::testing::expect_blank_rows(
      {
          {"inside a verbatim string", "class C {\n    string s = @\"\n\n\";\n}\n", 4, 0, 0, -1},
          // An interpolated string's text is a token; inside an interpolation
          // is code.
          {"inside an interpolated string's text", "class C {\n    string s = $@\"a\n\n{x}\";\n}\n", 4, 0, 0, -1},
          {"inside an interpolation", "class C {\n    string s = $@\"a{\n\nx}b\";\n}\n", 4, 0, 1, -1},
          {"inside a raw string in a method",
           "class C {\n    string F() {\n        return \"\"\"\n\n            x\n            \"\"\";\n    }\n}\n", 6, 0, 0, 0},
      },
      dialect::build());
}

}  // namespace
}  // namespace plugins::csharp
