// The C dialect over the shipped C tables: units and their names, argument
// counts, cognitive rules, and the line and Halstead counts of small files.
#include <gtest/gtest.h>

#include <string>

#include "plugins/config/layers.hpp"
#include "plugins/engine/tests/blank_rows.hpp"
#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/line_counts.hpp"
#include "plugins/engine/tests/line_ends.hpp"
#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/languages/c/dialect.hpp"

namespace plugins::c {
namespace {

api::AstMetrics file(std::string_view text) { return engine::testing::measure(text, dialect::build()); }

struct Case {
  const char* code;
  double expected;
};

TEST(CDialect, Cognitive) {
  const Case cases[] = {
      {"void f(void) {}", 0},
      {"void f(int a) { if (a) {} else {} }", 2},
      // The else leading to the inner if adds nothing; the inner if is nested.
      {"void f(int a, int b) { if (a) {} else if (b) {} else {} }", 4},
      {"void f(int n) { for (int i = 0; i < n; i++) { if (i) {} } }", 3},
      {"void f(int a, int b, int c) { if (a && b && c) {} }", 2},
      {"void f(int a, int b, int c) { if (a && b || c) {} }", 3},
      // Nothing ends the run between two statements.
      {"void f(int a, int b, int c, int d) { int x, y; x = a || b; y = c || d; }", 1},
      {"void f(int a, int b, int c, int d) { if (a || b) {} if (c || d) {} }", 4},
      {"void f(int x) { switch (x) { case 1: break; default: break; } }", 1},
      {"void f(int x) { do {} while (x); while (x) {} }", 2},
      {"int f(int x) { return x ? 1 : 2; }", 1},
      {"void f(int x) { while (x) { if (x) { x = x ? 1 : 2; } } }", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(file(c.code).cognitive, c.expected);
  }
}

TEST(CDialect, UnitsNamesAndArguments) {
  const std::string text =
      "int f(void) { return 1; }\n"
      "static int *g(int a, ...) { if (a) return 0; return 1; }\n"
      "#if X\n"
      "int h(int b, int c) { return b && c; }\n"
      "#endif\n";
  const auto units = engine::function_units(text, dialect::build());
  ASSERT_EQ(units.size(), 3U);

  struct Expected {
    const char* name;
    std::uint32_t line;
    double args, exits, branches;
  };
  const Expected expected[] = {{"f", 1, 1, 1, 0}, {"g", 2, 2, 2, 1}, {"h", 4, 2, 1, 1}};
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(units[i].name, expected[i].name);
    EXPECT_EQ(units[i].kind, "function");
    EXPECT_EQ(units[i].start_line, expected[i].line);
    EXPECT_EQ(units[i].metrics.args, expected[i].args);
    EXPECT_EQ(units[i].metrics.exits, expected[i].exits);
    EXPECT_EQ(units[i].metrics.branches, expected[i].branches);
    EXPECT_EQ(units[i].metrics.spaces, 1);
  }
  EXPECT_EQ(file(text).spaces, 4);
}

TEST(CDialect, SwitchArmsAreBranches) {
  EXPECT_EQ(file("void f(int x) { switch (x) { case 1: break; case 2: break; default: break; } }").branches, 3);
}

TEST(CDialect, LinesOfASmallFile) {
  const api::AstMetrics m = file(
      "/* header\n"
      " * comment */\n"
      "#include <stdio.h>\n"
      "\n"
      "int main(void) {  // entry\n"
      "    return 0;\n"
      "}\n");
  EXPECT_EQ(m.sloc, 4);
  EXPECT_EQ(m.cloc, 3);
  EXPECT_EQ(m.blank, 1);
  EXPECT_EQ(m.lloc, 2);  // the include and the return; a block is passed over
  EXPECT_EQ(m.span_sloc, 7);
}

TEST(CDialect, HalsteadOfADeclaration) {
  const api::AstMetrics m = file("int x = 1;");
  EXPECT_EQ(m.eta1, 2);  // = ;
  EXPECT_EQ(m.eta2, 3);  // int x 1
  EXPECT_EQ(m.n1, 2);
  EXPECT_EQ(m.n2, 3);
}

TEST(CDialect, EmptyFile) {
  api::AstMetrics expected;
  expected.spaces = 1;
  EXPECT_EQ(file(""), expected);
}

TEST(CDialect, MissingConfigurationKeysStopTheProgram) {
  toml::table table = config::builtin(config::Chain::C);
  table.erase("units");
  EXPECT_DEATH(dialect::make(table, dialect::role_cfg()), "\\[units\\]\\.default");
  table = config::builtin(config::Chain::C);
  table.erase("fields");
  EXPECT_DEATH(dialect::make(table, dialect::role_cfg()), "\\[fields\\]\\.declarator");
}

TEST(CDialect, BlankLinesAtEveryEndOfAFile) {
  engine::testing::expect_blank_lines_at_every_end("int a;", file);
}

// A row is one line however many comments it holds, and a row that holds
// code is no comment line of its own.
TEST(CDialect, ARowIsOneLine) {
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
TEST(CDialect, InsertedTokensStartNoRow) {
  engine::testing::expect_inserted_tokens_start_no_row(
      {
          // A macro call without its `;`: the parser inserts it after the comment.
          {"MACRO(a, b)\n\n\n/* c */\nint x;\n", "MACRO(a, b);\n\n\n/* c */\nint x;\n", 2, 1, 2},
          {"void f(int a) {\n  if (a\n  /* c */\n  {}\n}\n", "void f(int a) {\n  if (a\n  /* c */\n  ) {}\n}\n", 4,
           1, 0},
      },
      dialect::build());
}

// A macro's body ends at the first line without a continuation: the blank
// line after it is one.
TEST(CDialect, BlankRowAfterAMacroBody) {
  engine::testing::expect_blank_rows(
      {
          {"after a continued macro body", "#define X a \\\n  b\n\nint y;\n", 2, 0, 1, -1},
          {"inside a block comment in a function", "int f(void) {\n    /*\n\n    */\n    return 1;\n}\n", 3, 3, 0, 0},
      },
      dialect::build());
}

// The grammar ends an #if or #elif line with a token of line feeds that runs
// over the empty rows after it: they are blank lines all the same, as after
// #ifdef and #else, in a file and in a function.
TEST(CDialect, BlankRowsAfterAConditionLine) {
  engine::testing::expect_blank_rows(
      {
          {"after #if", "#if X\n\n\n\nint x;\n#endif\n", 3, 0, 3, -1},
          {"after #elif", "#if X\nint a;\n#elif Y\n\n\nint y;\n#endif\n", 5, 0, 2, -1},
          {"after #ifdef and #else", "#ifdef X\n\nint x;\n#else\n\nint y;\n#endif\n", 5, 0, 2, -1},
          {"after #if and #elif in a function",
           "int f(void) {\n#if X\n\n\n  int x;\n#elif Y\n\n  int y;\n#endif\n  return 0;\n}\n", 8, 0, 3, 3},
      },
      dialect::build());
}

}  // namespace
}  // namespace plugins::c
