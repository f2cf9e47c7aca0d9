// The engine's walks through a test dialect with tables of its own: line
// counts, Halstead tallies, boolean runs at function boundaries, function
// units, and texts with syntax errors.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/engine/tests/test_dialect.hpp"
#include "plugins/engine/tests/units_alone.hpp"
#include "plugins/engine/walks.hpp"

namespace plugins::engine {
namespace {

using testing::each_unit_alone;
using testing::test_dialect;
using testing::TestDialect;

api::AstMetrics file(std::string_view text, const TestDialect& d = test_dialect()) {
  auto m = file_metrics(text, d);
  EXPECT_TRUE(m.has_value());
  return m.value_or(api::AstMetrics{});
}

struct LineCase {
  const char* name;
  std::string text;
  double sloc, cloc, blank, lloc;
};

void expect_lines(std::span<const LineCase> cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const api::AstMetrics m = file(c.text);
    EXPECT_EQ(m.sloc, c.sloc);
    EXPECT_EQ(m.cloc, c.cloc);
    EXPECT_EQ(m.blank, c.blank);
    EXPECT_EQ(m.lloc, c.lloc);
  }
}

TEST(Lines, CodeCommentAndBlankRows) {
  const LineCase cases[] = {
      {"trailing comment", "x = 1; // note\n", 1, 1, 0, 1},
      {"block comment before code on its row", "/* a */ x = 1;\n", 1, 1, 0, 1},
      {"three-row block comment alone", "/*\n a\n */\nx = 1;\n", 1, 3, 0, 1},
      {"block comment after code over three rows", "x = 1; /* a\n b\n c */\ny = 2;\n", 2, 3, 0, 2},
      {"blank lines", "x = 1;\n\n\ny = 2;\n", 2, 0, 2, 2},
      {"CRLF line ends", "x = 1;\r\n\r\ny = 2;\r\n", 2, 0, 1, 2},
      {"leading blank lines count", "\n\nx = 1;\n", 1, 0, 2, 1},
      {"blank lines only", "\n\n\n", 0, 0, 3, 0},
      // A last line without a line break is a line all the same.
      {"no final line break", "x = 1;", 1, 0, 0, 1},
      {"a blank line between, no final line break", "x = 1;\n\ny = 2;", 2, 0, 1, 2},
      {"a last line of blanks, no final line break", "x = 1;\n\n  ", 1, 0, 2, 1},
      {"a comment ends the text", "x = 1;\n\n// a", 1, 1, 1, 1},
      {"comment-only lines", "// a\n// b\n", 0, 2, 0, 0},
      {"statements nest", "if (a) { b(); c(); }\n", 1, 0, 0, 3},
      // A row is one line, however many comments it holds.
      {"two comments on a row of their own", "/* a */ /* b */\nx = 1;\n", 1, 1, 0, 1},
      {"two comments after code", "x = 1; /* a */ // b\n", 1, 1, 0, 1},
      {"two comments before code", "/* a */ /* b */ x = 1;\n", 1, 1, 0, 1},
      {"a line comment after a block comment's last row", "/* a\n b */ // c\nx = 1;\n", 1, 2, 0, 1},
      {"a block comment ending on the row another starts", "/* a\n b */ /* c\n d */\nx = 1;\n", 1, 3, 0, 1},
      {"code, a block comment and a line comment", "/* a\n b */ x = 1; // c\n", 1, 2, 0, 1},
      // The last row of a block comment that started after code holds code
      // too: it is an inline comment line, not a line of its own.
      {"code on both rows of a block comment", "x = 1; /* a\n b */ y = 2;\n", 2, 2, 0, 2},
      {"code on the last of three rows of a block comment", "x = 1; /* a\n b\n c */ y = 2;\n", 2, 3, 0, 2},
  };
  expect_lines(cases);
}

// A row of white space alone is no blank line where the text of a node of a
// kind listed as a token covers it, however the node lies on its rows; the
// text of any other node hides nothing.
TEST(Lines, OnlyListedTokensHideTheirWhiteRows) {
  const LineCase cases[] = {
      {"inside a block comment", "/*\n\n*/\nx = 1;\n", 1, 3, 0, 1},
      {"inside a template's piece", "x = `a\n\n  b`;\n\ny = 1;\n", 3, 0, 1, 2},
      // The piece after a line continuation starts at the start of the white
      // row and ends just after its line feed.
      {"a piece that is its row and line feed", "x = `a\\\n   \n${b}`;\n", 3, 0, 0, 1},
      {"inside a substitution", "x = `${\n\nb}`;\n", 2, 0, 1, 1},
      {"inside an unlisted leaf", "x = <a>\n\n  b</a>;\n", 2, 0, 1, 1},
  };
  expect_lines(cases);
}

TEST(Measure, EmptyTextCountsOnlyTheFileSpace) {
  api::AstMetrics expected;
  expected.spaces = 1;
  EXPECT_EQ(file(""), expected);
}

struct HalsteadCase {
  const char* text;
  double eta1, eta2, n1, n2;
};

TEST(Halstead, DistinctKindsAndTexts) {
  const HalsteadCase cases[] = {
      {"", 0, 0, 0, 0},
      {"x = x + 1;", 3, 2, 3, 3},
      // The member expression is an operand, and so are its parts.
      {"a.b;", 2, 3, 2, 3},
      // Texts are case-sensitive; two `;` are one operator seen twice.
      {"foo; Foo;", 1, 2, 2, 2},
      // Bytes that are not UTF-8 count as the empty text, so the first two
      // strings are one operand; the third keeps its quotes.
      {"'\xff'; '\xfe'; '';", 1, 2, 3, 3},
  };
  for (const HalsteadCase& c : cases) {
    SCOPED_TRACE(c.text);
    const api::AstMetrics m = file(c.text);
    EXPECT_EQ(m.eta1, c.eta1);
    EXPECT_EQ(m.eta2, c.eta2);
    EXPECT_EQ(m.n1, c.n1);
    EXPECT_EQ(m.n2, c.n2);
  }
}

TEST(Cognitive, BooleanRunIsFreshInsideAFunctionAndRestoredAfterIt) {
  // The test dialect never ends a run at a statement, so a run crosses
  // statements but not function boundaries.
  EXPECT_EQ(file("a || b; c || d;").cognitive, 1);
  EXPECT_EQ(file("a || b; function f() { c || d; }").cognitive, 2);
  EXPECT_EQ(file("a || b; function f() { c && d; } e || g;").cognitive, 2);
  EXPECT_EQ(file("if (a && b || c) {}").cognitive, 3);
}

TEST(Units, NestedUnitsComeOuterFirstAndCountInBoth) {
  const std::string text =
      "function outer(a, b) {\n"
      "  function inner(c) {\n"
      "    if (c) { return c; }\n"
      "  }\n"
      "\n"
      "  return inner(a);\n"
      "}\n";
  const auto units = function_units(text, test_dialect());
  ASSERT_EQ(units.size(), 2U);

  const FunctionUnit& outer = units[0];
  EXPECT_EQ(outer.name, "outer");
  EXPECT_EQ(outer.kind, "fn");
  EXPECT_EQ(outer.start_line, 1U);
  EXPECT_EQ(outer.end_line, 7U);
  EXPECT_EQ(outer.metrics.spaces, 2);
  EXPECT_EQ(outer.metrics.args, 3);
  EXPECT_EQ(outer.metrics.branches, 1);
  EXPECT_EQ(outer.metrics.exits, 2);
  EXPECT_EQ(outer.metrics.cognitive, 1);
  EXPECT_EQ(outer.metrics.sloc, 6);
  EXPECT_EQ(outer.metrics.blank, 1);
  EXPECT_EQ(outer.metrics.span_sloc, 6);

  // The inner unit is measured alone, but its ancestors are the whole tree's.
  const FunctionUnit& inner = units[1];
  EXPECT_EQ(inner.name, "inner");
  EXPECT_EQ(inner.kind, "nested");
  EXPECT_EQ(inner.start_line, 2U);
  EXPECT_EQ(inner.end_line, 4U);
  EXPECT_EQ(inner.metrics.spaces, 1);
  EXPECT_EQ(inner.metrics.args, 1);
  EXPECT_EQ(inner.metrics.exits, 1);
  EXPECT_EQ(inner.metrics.sloc, 3);
  EXPECT_EQ(inner.metrics.blank, 0);
  EXPECT_EQ(inner.metrics.span_sloc, 2);
}

TEST(Units, OneWalkMeasuresEachUnitAsIfAlone) {
  const std::string text =
      "// units three deep, with siblings\n"
      "function a(x, y) {\n"
      "  if (x && y || x) { return 1; }\n"
      "  function b(z) {\n"
      "    /* inner\n"
      "       comment */\n"
      "    const g = (q) => { if (q || z) {} };\n"
      "    function c() { if (z) { if (z && q) {} } }\n"
      "    return g;\n"
      "  }\n"
      "\n"
      "  function d() { return x.y + 1; }  // trailing\n"
      "  return b;\n"
      "}\n"
      "function e() {}\n"
      "x = a || b;\n";
  const auto units = function_units(text, test_dialect());
  const auto alone = each_unit_alone(text, test_dialect());
  ASSERT_EQ(units.size(), 5U);
  ASSERT_EQ(alone.size(), units.size());
  const char* const names[] = {"a", "b", "c", "d", "e"};
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(units[i].name, names[i]);
    EXPECT_EQ(units[i].metrics, alone[i]);
  }
  EXPECT_GT(units[0].metrics.cognitive, units[1].metrics.cognitive);
}

// An inner unit measured alone counts a row that a comment before it, in
// the outer unit, has counted already; the one walk of the units must not
// take the counts of that row from the walk's own.
TEST(Units, CommentRowsSharedWithTextBeforeAUnitCountAsIfAlone) {
  const char* const texts[] = {
      "function g() { /* a */ function f() { /* b */ return 1; } }\n",
      "function g() { /* a */ function f() { /* b\n c */ // d\n  return 1;\n} }\n",
      "function g() { x = 1; /* a\n b */ function f() { // c\n  return 1;\n} }\n",
      "function g() { function f() { /* a\n b */ // c\n  return 1; /* d */ /* e */\n} }\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto units = function_units(text, test_dialect());
    const auto alone = each_unit_alone(text, test_dialect());
    ASSERT_EQ(units.size(), 2U);
    ASSERT_EQ(alone.size(), 2U);
    for (std::size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(units[i].metrics, alone[i]) << units[i].name;
      EXPECT_GE(units[i].metrics.blank, 0) << units[i].name;
    }
  }
  // The inner unit's own comment on its first row is an inline line of its
  // own; the outer unit counts the row once.
  const auto units = function_units("function g() { /* a */ function f() { /* b */ return 1; } }\n", test_dialect());
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0].metrics.cloc, 1);
  EXPECT_EQ(units[1].metrics.sloc, 1);
  EXPECT_EQ(units[1].metrics.cloc, 1);
  EXPECT_EQ(units[1].metrics.blank, 0);
}

TEST(Units, DeeplyNestedUnitsCountAsIfAlone) {
  const std::size_t depth = 40;
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "function f" + std::to_string(i) + "(a) { if (a || b) {}\n";
  text += "x = a && b;\n" + std::string(depth, '}') + "\n";
  const auto units = function_units(text, test_dialect());
  const auto alone = each_unit_alone(text, test_dialect());
  ASSERT_EQ(units.size(), depth);
  ASSERT_EQ(alone.size(), depth);
  for (std::size_t i = 0; i < depth; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(units[i].name, "f" + std::to_string(i));
    EXPECT_EQ(units[i].kind, i == 0 ? "fn" : "nested");
    EXPECT_EQ(units[i].metrics, alone[i]);
    EXPECT_EQ(units[i].metrics.spaces, depth - i);
    // Each if and each `a || b` below the unit adds 1, and so does the
    // innermost `a && b`.
    EXPECT_EQ(units[i].metrics.cognitive, 2 * (depth - i) + 1);
  }
}

TEST(Units, OneLineUnit) {
  const auto units = function_units("x();\nfunction f() {}\n", test_dialect());
  ASSERT_EQ(units.size(), 1U);
  EXPECT_EQ(units[0].start_line, 2U);
  EXPECT_EQ(units[0].end_line, 2U);
  EXPECT_EQ(units[0].metrics.span_sloc, 0);
  EXPECT_EQ(units[0].metrics.blank, 0);
  EXPECT_EQ(units[0].metrics.sloc, 1);
}

// A unit's blank lines are those between its first and last rows, wherever
// the file ends.
TEST(Units, LastUnitOfATextWithoutAFinalLineBreak) {
  const std::string text = "function f() {\n\n  x();\n\n}";
  const auto units = function_units(text, test_dialect());
  ASSERT_EQ(units.size(), 1U);
  EXPECT_EQ(units[0].metrics.sloc, 3);
  EXPECT_EQ(units[0].metrics.blank, 2);
  EXPECT_EQ(file(text).blank, 2);
}

TEST(Units, FoundAroundASyntaxError) {
  const auto units = function_units("function a() {}\n) ) )\nfunction b() {}\n", test_dialect());
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0].name, "a");
  EXPECT_EQ(units[1].name, "b");
  EXPECT_TRUE(file_metrics(") ) )", test_dialect()).has_value());
}

// A token the parser inserts after a syntax error (here a `)`, placed where
// the comment before the next token ends) has no text: it starts no row, in
// the file and in every unit around it, and the one walk
// of the units counts it as a walk over each unit alone does.
TEST(Lines, AnInsertedTokenStartsNoRow) {
  const char* const inserted = "function f(a) {\n  function g() {\n    if (a\n    // c\n    {}\n  }\n  return g;\n}\n";
  testing::expect_inserted_tokens_start_no_row(
      {
          {"x = f(a\n\n/* c */\n;\n", "x = f(a\n\n/* c */\n);\n", 2, 1, 1},
          {inserted, "function f(a) {\n  function g() {\n    if (a\n    // c\n    ) {}\n  }\n  return g;\n}\n", 7, 1, 0},
      },
      test_dialect());
  const auto units = function_units(inserted, test_dialect());
  const auto alone = each_unit_alone(inserted, test_dialect());
  ASSERT_EQ(units.size(), 2U);
  ASSERT_EQ(alone.size(), 2U);
  for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(units[i].metrics, alone[i]) << units[i].name;
  EXPECT_EQ(units[1].metrics.sloc, 4);
  EXPECT_EQ(units[1].metrics.cloc, 1);
}

TEST(Kinds, AnUnresolvedKindNeverMatchesAnErrorNode) {
  // Error nodes carry 0xFFFF, the value of a kind the grammar lacks.
  TestDialect d = test_dialect();
  d.if_statement = KindId();
  d.binary_expression = KindId();
  const std::string broken = "if (a && b) { ) } if (c) { ] }";
  EXPECT_EQ(file(broken, d).cognitive, 0);
  EXPECT_GT(file(broken).cognitive, 0);
}

}  // namespace
}  // namespace plugins::engine
