// The Go dialect over the shipped Go tables: functions and methods, the
// cognitive rules (else through the alternative field, boolean runs that
// assignments do not end, function literals) and switch arms as branches.
#include <gtest/gtest.h>

#include <string>

#include "plugins/engine/tests/blank_rows.hpp"
#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/line_counts.hpp"
#include "plugins/engine/tests/line_ends.hpp"
#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/languages/go/dialect.hpp"

namespace plugins::go {
namespace {

api::AstMetrics file(std::string_view text) { return engine::testing::measure(text, dialect::build()); }

std::string in_func(std::string_view body) { return "package p\nfunc f() {\n" + std::string(body) + "\n}\n"; }

TEST(GoDialect, Cognitive) {
  struct Case {
    const char* body;
    double expected;
  };
  const Case cases[] = {
      {"", 0},
      {"if a {}", 1},
      {"for {\n if a {}\n}", 3},
      {"g := func() {\n if a {}\n}\n_ = g", 2},
      {"if a {} else {}", 2},
      {"if a {} else if b {} else {}", 4},
      {"if a && b && c {}", 2},
      {"if a && b || c {}", 3},
      {"if a && b || c && d {}", 4},
      {"if a || b && c || d {}", 3},
      // Calls are expression statements, which end the run ...
      {"g(x && y)\ng(x && y)", 2},
      // ... assignments are not.
      {"p := x && y\nq := z && w\n_, _ = p, q", 1},
      {"switch x {\ncase 1:\ncase 2:\ncase 3:\ndefault:\n}", 1},
      {"h := x && y\nk := func() bool { return z && w }\nm := h || k()\n_ = m", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(file(in_func(c.body)).cognitive, c.expected);
  }
}

TEST(GoDialect, SwitchArmsAreBranches) {
  const api::AstMetrics m = file(in_func("switch x {\ncase 1:\ncase 2:\ncase 3:\ndefault:\n}"));
  EXPECT_EQ(m.branches, 3);
  EXPECT_EQ(m.cognitive, 1);
}

TEST(GoDialect, FunctionsMethodsAndLiterals) {
  const std::string text =
      "package p\n"
      "\n"
      "func (r T) M(a, b int, c string) {}\n"
      "func F() {\n"
      "  g := func(x int) int { return x }\n"
      "  _ = g\n"
      "}\n";
  const auto units = engine::function_units(text, dialect::build());
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0].name, "M");
  EXPECT_EQ(units[0].kind, "method");
  EXPECT_EQ(units[0].start_line, 3U);
  EXPECT_EQ(units[0].metrics.args, 2);  // parameter declarations, not names
  EXPECT_EQ(units[1].name, "F");
  EXPECT_EQ(units[1].kind, "function");
  EXPECT_EQ(units[1].metrics.closures, 1);
  EXPECT_EQ(units[1].metrics.args, 1);
  EXPECT_EQ(units[1].metrics.exits, 1);
  EXPECT_EQ(units[1].metrics.spaces, 2);
}

TEST(GoDialect, HalsteadAndLines) {
  const api::AstMetrics m = file("package p\n\n// x is one.\nvar x = 1 // inline\n");
  EXPECT_EQ(m.sloc, 2);
  EXPECT_EQ(m.cloc, 2);
  EXPECT_EQ(m.blank, 1);
  EXPECT_EQ(m.lloc, 1);
  EXPECT_EQ(m.eta1, 3);  // package var =
  EXPECT_EQ(m.eta2, 3);  // p x 1
}

TEST(GoDialect, BlankLinesAtEveryEndOfAFile) {
  engine::testing::expect_blank_lines_at_every_end("var a = 1", file);
}

// A row is one line however many comments it holds.
TEST(GoDialect, ARowIsOneLine) {
  engine::testing::expect_line_counts(
      {
          {"package p\n/* a\n b */ // c\nvar x = 1\n", 2, 2, 0},
          {"package p\n/* a */ /* b */\nvar x = 1\n", 2, 1, 0},
          {"package p\nvar x = 1 /* a */ // b\n", 2, 1, 0},
          {"package p\n/* a\n b */ var x = 1 // c\n", 2, 2, 0},
          {"package p\nvar x = `a\nb` // c\n", 3, 1, 0},
      },
      file);
}

// A token the parser inserts after a syntax error has no text: it starts no
// row (a comment-only row stays one), and counts as the written token does.
TEST(GoDialect, InsertedTokensStartNoRow) {
  engine::testing::expect_inserted_tokens_start_no_row(
      {
          // An inserted closing parenthesis.
          {"package p\n\nfunc f(a, b int) {\n\tg(a, b\n\t// c\n}\n",
           "package p\n\nfunc f(a, b int) {\n\tg(a, b)\n\t// c\n}\n", 4, 1, 1},
          // An inserted name, an operand of empty text.
          {"package p\n\nfunc f(a int) int {\n\treturn (a +\n\t// c\n\t)\n}\n",
           "package p\n\nfunc f(a int) int {\n\treturn (a + a\n\t// c\n\t)\n}\n", 5, 1, 1},
      },
      dialect::build());
}

// An empty raw string holds an empty content node, written, not inserted.
TEST(GoDialect, EmptyRawStringContentCountsAsWritten) {
  engine::testing::expect_empty_nodes_start_their_row(
      {
          {"package p\n\nfunc f() string {\n\treturn ``\n}\n", 4, 0, 1, 1, 3},
      },
      dialect::build());
}

// A row of white space alone inside a raw string is no blank line.
TEST(GoDialect, BlankRowsInsideRawStrings) {
  engine::testing::expect_blank_rows(
      {
          {"inside a raw string", "package a\n\nvar s = `\n\n`\n", 3, 0, 1, -1},
          {"inside a raw string in a function", "package a\n\nfunc f() string {\n\treturn `\n\n`\n}\n", 5, 0, 1, 0},
      },
      dialect::build());
}

}  // namespace
}  // namespace plugins::go
