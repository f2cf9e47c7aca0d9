// The Python dialect over the shipped Python tables: units, loop-else
// branches, the cognitive rules (elif, except, boolean runs, nested defs),
// docstrings in the Halstead and line counts.
#include <gtest/gtest.h>

#include <string>

#include "plugins/engine/tests/blank_rows.hpp"
#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/line_counts.hpp"
#include "plugins/engine/tests/line_ends.hpp"
#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/languages/python/dialect.hpp"

namespace plugins::python {
namespace {

api::AstMetrics file(std::string_view text) { return engine::testing::measure(text, dialect::build()); }

struct Case {
  const char* code;
  double expected;
};

TEST(PythonDialect, Cognitive) {
  const Case cases[] = {
      {"def f():\n    pass\n", 0},
      {"def f(a, b):\n    if a:\n        pass\n    elif b:\n        pass\n    else:\n        pass\n", 3},
      {"def f(n):\n    for i in n:\n        if i:\n            pass\n", 3},
      {"if a and b and c:\n    pass\n", 2},
      {"if a and b or c:\n    pass\n", 3},
      // Each expression statement ends the run.
      {"x = a or b\ny = c or d\n", 2},
      {"try:\n    pass\nexcept E:\n    pass\nfinally:\n    pass\n", 3},
      {"if a:\n    try:\n        pass\n    except E:\n        pass\n    finally:\n        pass\n", 5},
      {"f = lambda x: 1 if x else 2\n", 2},
      {"def outer():\n    def inner():\n        if a:\n            pass\n", 2},
      {"for x in y:\n    pass\nelse:\n    pass\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(file(c.code).cognitive, c.expected);
  }
}

TEST(PythonDialect, LoopElseIsABranch) {
  const Case cases[] = {
      {"for x in y:\n    pass\nelse:\n    pass\n", 2},
      {"while x:\n    pass\nelse:\n    pass\n", 2},
      {"if x:\n    pass\nelse:\n    pass\n", 1},
      {"try:\n    pass\nexcept E:\n    pass\nelse:\n    pass\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(file(c.code).branches, c.expected);
  }
}

TEST(PythonDialect, UnitKinds) {
  const std::string text =
      "class A:\n"
      "    def m(self, x):\n"
      "        def inner():\n"
      "            pass\n"
      "        return inner\n"
      "\n"
      "def top(*args, **kw):\n"
      "    return lambda y: y\n";
  const auto units = engine::function_units(text, dialect::build());
  ASSERT_EQ(units.size(), 3U);
  EXPECT_EQ(units[0].name, "m");
  EXPECT_EQ(units[0].kind, "method");
  EXPECT_EQ(units[0].metrics.args, 2);
  EXPECT_EQ(units[1].name, "inner");
  EXPECT_EQ(units[1].kind, "function");
  EXPECT_EQ(units[2].name, "top");
  EXPECT_EQ(units[2].kind, "function");
  EXPECT_EQ(units[2].metrics.closures, 1);
  EXPECT_EQ(units[2].metrics.args, 3);  // *args, **kw and the lambda's y
  EXPECT_EQ(units[2].start_line, 7U);
  EXPECT_EQ(file(text).spaces, 5);  // the file, the class and three defs
}

TEST(PythonDialect, StringsInHalstead) {
  struct HalCase {
    const char* code;
    double eta2, n2;
  };
  const HalCase cases[] = {
      {"\"\"\"Module doc.\"\"\"\n", 0, 0},
      {"def f():\n    \"doc\"\n    'another bare string'\n", 1, 1},  // only f
      {"x = \"doc\"\n", 2, 2},
      {"x = f\"{y}\"\n", 3, 3},  // x, the whole string, y
  };
  for (const HalCase& c : cases) {
    SCOPED_TRACE(c.code);
    const api::AstMetrics m = file(c.code);
    EXPECT_EQ(m.eta2, c.eta2);
    EXPECT_EQ(m.n2, c.n2);
  }
}

TEST(PythonDialect, Lines) {
  struct LineCase {
    const char* code;
    double sloc, cloc, blank, lloc;
  };
  const LineCase cases[] = {
      // A docstring is comment lines.
      {"def f():\n    \"\"\"a\n    b\n    \"\"\"\n    return 1\n", 2, 3, 0, 2},
      // A multi-line string argument on its own row is code there.
      // Its other rows are its text: neither code, comment nor blank.
      {"f(\n    \"\"\"a\n    b\"\"\"\n)\n", 3, 0, 0, 1},
      {"if a:\n    x = 1\n    y = 2\n", 3, 0, 0, 3},
      {"x = 1  # note\n\n# alone\n", 1, 2, 1, 1},
      {"x = 1\r\n\r\ny = 2\r\n", 2, 0, 1, 2},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.code);
    const api::AstMetrics m = file(c.code);
    EXPECT_EQ(m.sloc, c.sloc);
    EXPECT_EQ(m.cloc, c.cloc);
    EXPECT_EQ(m.blank, c.blank);
    EXPECT_EQ(m.lloc, c.lloc);
  }
}

// An escape inside a docstring changes nothing of its line counts: the
// docstring stays comment lines and no code. Each text is measured against
// the same text with its escapes written as plain letters.
TEST(PythonDialect, EscapesInADocstringAreNoCode) {
  const struct {
    const char* with_escapes;
    const char* plain;
  } cases[] = {
      {"def f():\n    \"\"\"a\\n\n    b\\t\n    \"\"\"\n    return 1\n",
       "def f():\n    \"\"\"a_n\n    b_t\n    \"\"\"\n    return 1\n"},
      {"\"\"\"Module \\x41.\n\n\\u00e9\n\"\"\"\n\nimport os\n", "\"\"\"Module x41.\n\nu00e9\n\"\"\"\n\nimport os\n"},
      {"class C:\n    f\"\"\"{{x}} \\n\"\"\"\n\n    y = 1\n", "class C:\n    f\"\"\"xx_x_ _n\"\"\"\n\n    y = 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with_escapes);
    const api::AstMetrics escaped = file(c.with_escapes);
    const api::AstMetrics plain = file(c.plain);
    EXPECT_EQ(escaped.sloc, plain.sloc);
    EXPECT_EQ(escaped.cloc, plain.cloc);
    EXPECT_EQ(escaped.blank, plain.blank);
    EXPECT_EQ(escaped.lloc, plain.lloc);
    EXPECT_GE(escaped.blank, 0);
  }
}

TEST(PythonDialect, LongExpressionChain) {
  constexpr int kTerms = 200000;
  std::string text = "x = a";
  for (int i = 1; i < kTerms; ++i) text += (i % 3 ? " + a" : " and a");
  text += "\n";
  const auto m = engine::file_metrics(text, dialect::build());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->n2, kTerms + 1);
  EXPECT_EQ(m->sloc, 1);
}

// The grammar's scanner reads line breaks and indentation itself; the file
// still ends where its text ends.
TEST(PythonDialect, BlankLinesAtEveryEndOfAFile) {
  engine::testing::expect_blank_lines_at_every_end("x = 1", file);
  engine::testing::expect_blank_lines_at_every_end("if a:\n    b = 1", file, 2);
}

// A row is one line however many comments it holds: a docstring whose
// closing line carries a comment counts that line once.
TEST(PythonDialect, ARowIsOneLine) {
  engine::testing::expect_line_counts(
      {
          {"def f():\n    \"\"\"a\n    b\n    \"\"\"  # noqa: E501\n    return 1\n", 2, 3, 0},
          {"def f():\n    \"\"\"Doc.\"\"\"  # noqa\n    return 1\n", 2, 1, 0},
          {"\"\"\"Module.\n\"\"\"  # noqa\n\nimport os\n", 1, 2, 1},
          {"def f():\n    '''a\n    b'''; x = 1  # c\n", 2, 2, 0},
      },
      file);
}

// A token the parser inserts after a syntax error has no text: it starts no
// row (a comment-only row stays one), and counts as the written token does
// (an inserted name as an operand of empty text).
TEST(PythonDialect, InsertedTokensStartNoRow) {
  engine::testing::expect_inserted_tokens_start_no_row(
      {
          {"class A(B\n# c\n:\n    pass\n", "class A(B\n# c\n):\n    pass\n", 3, 1, 0},
          {"def f(y):\n    return [i for i in\n    # c\n    ]\n", "def f(y):\n    return [i for i in y\n    # c\n    ]\n",
           3, 1, 0},
      },
      dialect::build());
}

// A row of white space alone inside a string is no blank line; inside a
// docstring it is a comment line.
TEST(PythonDialect, BlankRowsInsideStrings) {
  engine::testing::expect_blank_rows(
      {
          {"after a string", "s = \"\"\"\na\nb\n\"\"\"\n\nx = 1\n", 2, 0, 1, -1},
          {"inside a string", "s = \"\"\"a\n\n  \nb\"\"\"\n", 1, 0, 0, -1},
          {"between interpolations", "s = f\"\"\"{a}\n\n{b}\"\"\"\n", 2, 0, 0, -1},
          {"inside a docstring", "def f():\n    \"\"\"a\n\n    b\n    \"\"\"\n    return 1\n", 2, 4, 0, 0},
          {"inside and after a string in a function", "def f():\n    x = \"\"\"\n\n\"\"\"\n\n    return x\n", 3, 0,
           1, 1},
          {"a function without", "def f():\n    return 1\n", 2, 0, 0, 0},
      },
      dialect::build());
}

}  // namespace
}  // namespace plugins::python
