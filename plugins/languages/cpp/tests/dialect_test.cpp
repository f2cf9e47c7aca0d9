// The C++ dialect over the shipped C++ tables: method and function units,
// qualified names, lambdas, parameter kinds and the cognitive rules.
#include <gtest/gtest.h>

#include <string>

#include "plugins/engine/tests/blank_rows.hpp"
#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/line_counts.hpp"
#include "plugins/engine/tests/line_ends.hpp"
#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/languages/cpp/dialect.hpp"

namespace plugins::cpp {
namespace {

api::AstMetrics file(std::string_view text) { return engine::testing::measure(text, dialect::build()); }

TEST(CppDialect, UnitKindsAndNames) {
  const std::string text =
      "struct A {\n"
      "  void f() {}\n"
      "};\n"
      "void A::g() {}\n"
      "class B { int h() { return 1; } };\n"
      "union U { int u() { return 1; } };\n"
      "void outer() {\n"
      "  struct Local { void m() {} };\n"
      "  auto l = [](int x) { return x; };\n"
      "}\n";
  const auto units = engine::function_units(text, dialect::build());
  struct Expected {
    const char* name;
    const char* kind;
    std::uint32_t line;
  };
  const Expected expected[] = {{"f", "method", 2},     {"A::g", "function", 4}, {"h", "method", 5},
                               {"u", "function", 6},   {"outer", "function", 7}, {"m", "method", 8}};
  ASSERT_EQ(units.size(), std::size(expected));
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(units[i].name, expected[i].name);
    EXPECT_EQ(units[i].kind, expected[i].kind);
    EXPECT_EQ(units[i].start_line, expected[i].line);
  }
  // The lambda is no unit, but a closure of `outer` whose argument counts.
  const api::AstMetrics& outer = units[4].metrics;
  EXPECT_EQ(outer.closures, 1);
  EXPECT_EQ(outer.args, 1);
  EXPECT_EQ(outer.exits, 1);
  EXPECT_EQ(outer.spaces, 3);  // outer, m and the lambda
}

TEST(CppDialect, ParameterKinds) {
  struct Case {
    const char* code;
    double args;
  };
  const Case cases[] = {
      {"void f(int a, ...) {}", 1},  // a plain ellipsis is no parameter here
      {"template <class... T> void g(T... xs) {}", 1},
      {"void h(int a = 1, int b = 2) {}", 2},
      {"int (*k(int a))(int) { return 0; }", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto units = engine::function_units(c.code, dialect::build());
    ASSERT_EQ(units.size(), 1U);
    EXPECT_EQ(units[0].metrics.args, c.args);
  }
}

TEST(CppDialect, Cognitive) {
  struct Case {
    const char* code;
    double expected;
  };
  const Case cases[] = {
      {"void f(int a, int b) { if (a) {} else if (b) {} else {} }", 4},
      {"void f(int n) { for (int i = 0; i < n; i++) { if (i) {} } }", 3},
      {"void f(int a, int b, int c) { if (a && b && c) {} }", 2},
      {"void f(int a, int b, int c) { if (a && b || c) {} }", 3},
      {"void f(bool a, bool b, bool c, bool d) { bool x = a || b; bool y = c || d; }", 1},
      {"void f(int x) { try { g(); } catch (...) { if (x) {} } }", 3},
      {"void f(const V& v) { for (int x : v) {} }", 1},
      {"void f() { auto g = [](int x) { if (x) {} }; }", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(file(c.code).cognitive, c.expected);
  }
}

TEST(CppDialect, HalsteadCountsThisAndNullptrAsOperands) {
  const api::AstMetrics m = file("void f() { this->x = nullptr; }");
  EXPECT_EQ(m.eta1, 5);  // ( { -> = ;
  EXPECT_EQ(m.n1, 5);
  // void f this x nullptr; the named `null` node and its `nullptr` token are
  // one text counted twice.
  EXPECT_EQ(m.eta2, 5);
  EXPECT_EQ(m.n2, 6);
}

TEST(CppDialect, BlankLinesAtEveryEndOfAFile) {
  engine::testing::expect_blank_lines_at_every_end("int a;", file);
}

// A row is one line however many comments it holds, and a row that holds
// code is no comment line of its own.
TEST(CppDialect, ARowIsOneLine) {
  engine::testing::expect_line_counts(
      {
          {"/* a\n b */ // c\nint a;\n", 1, 2, 0},
          {"/* a */ /* b */\nint a;\n", 1, 1, 0},
          {"int a; /* a */ // b\n", 1, 1, 0},
          {"/* a\n b */ int a; // c\n", 1, 2, 0},
          {"int a; /* a\n b */ int b;\n", 2, 2, 0},
      },
      file);
}

// A token the parser inserts after a syntax error has no text: it starts no
// row (a comment-only row stays one), and counts as the written token does.
TEST(CppDialect, InsertedTokensStartNoRow) {
  engine::testing::expect_inserted_tokens_start_no_row(
      {
          {"MACRO(a, b)\n\n/* c */\nint x;\n", "MACRO(a, b);\n\n/* c */\nint x;\n", 2, 1, 1},
          {"void f(int a) {\n  int x = 1\n  // c\n  int y = 2;\n}\n",
           "void f(int a) {\n  int x = 1;\n  // c\n  int y = 2;\n}\n", 4, 1, 0},
      },
      dialect::build());
}

// A row of white space alone inside a raw string or a block comment is no
// blank line.
TEST(CppDialect, BlankRowsInsideTokens) {
  engine::testing::expect_blank_rows(
      {
          {"inside and after a raw string", "const char* s = R\"(\n\n)\";\n\nint x;\n", 3, 0, 1, -1},
          {"inside a raw string in a function", "const char* f() {\n    return R\"x(\n\n)x\";\n}\n", 4, 0, 0, 0},
          {"inside a block comment", "/*\n\n*/\nint x;\n", 1, 3, 0, -1},
      },
      dialect::build());
}

// The grammar ends an #if or #elif line with a token of line feeds that runs
// over the empty rows after it: they are blank lines all the same, as after
// #ifdef and #else, in a file and in a function.
TEST(CppDialect, BlankRowsAfterAConditionLine) {
  engine::testing::expect_blank_rows(
      {
          {"after #if", "#if X\n\n\n\nint x;\n#endif\n", 3, 0, 3, -1},
          {"after #elif", "#if X\nint a;\n#elif Y\n\n\nint y;\n#endif\n", 5, 0, 2, -1},
          {"after #ifdef and #else", "#ifdef X\n\nint x;\n#else\n\nint y;\n#endif\n", 5, 0, 2, -1},
          {"after #if and #elif in a function",
           "int f() {\n#if X\n\n\n  int x;\n#elif Y\n\n  int y;\n#endif\n  return 0;\n}\n", 8, 0, 3, 3},
          {"after #if in a method", "struct S {\n  int f() {\n#if X\n\n    return 1;\n#endif\n  }\n};\n", 7, 0, 1, 1},
      },
      dialect::build());
}

}  // namespace
}  // namespace plugins::cpp
