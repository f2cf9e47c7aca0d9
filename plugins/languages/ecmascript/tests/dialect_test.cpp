// The ECMAScript dialect over the shipped ECMAScript tables, for JavaScript,
// TypeScript and TSX: units, functions versus closures, arguments, the
// cognitive rules with both settings of the else-if flag, Halstead and lines.
#include <gtest/gtest.h>

#include <string>

#include "plugins/grammars/grammars.hpp"
#include "plugins/engine/tests/blank_rows.hpp"
#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/line_counts.hpp"
#include "plugins/engine/tests/line_ends.hpp"
#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/languages/ecmascript/dialect.hpp"

namespace plugins::ecmascript {
namespace {

api::AstMetrics file(std::string_view text, const Dialect& d = dialect::javascript()) {
  return engine::testing::measure(text, d);
}

TEST(EcmaScriptDialect, UnitKindsAndNames) {
  const std::string text =
      "function f(a, b, c) {}\n"
      "class A { m(x) {} }\n"
      "const g = () => 1;\n"
      "function* gen() {}\n"
      "const h = function () {};\n";
  const auto units = engine::function_units(text, dialect::javascript());
  struct Expected {
    const char* name;
    const char* kind;
    double args;
  };
  const Expected expected[] = {{"f", "function", 3},
                               {"m", "method", 1},
                               {"<anonymous>", "arrow", 0},
                               {"gen", "generator", 0},
                               {"<anonymous>", "function", 0}};
  ASSERT_EQ(units.size(), std::size(expected));
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(units[i].name, expected[i].name);
    EXPECT_EQ(units[i].kind, expected[i].kind);
    EXPECT_EQ(units[i].metrics.args, expected[i].args);
    EXPECT_EQ(units[i].start_line, i + 1);
  }
}

TEST(EcmaScriptDialect, FunctionsAndClosures) {
  struct Case {
    const char* code;
    double closures;
  };
  const Case cases[] = {
      {"const f = function () {};", 0},
      {"setTimeout(function () {}, 0);", 1},
      {"const o = { f: function () {} };", 0},
      {"f(function named() {});", 0},
      {"function outer() { return function () {}; }", 1},
      {"const g = () => 1;", 0},
      {"items.map(x => x * 2);", 1},
      {"const o = { run: () => 1 };", 0},
      {"function* gen() {}", 1},
      {"class A { m() {} }", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(file(c.code).closures, c.closures);
  }
}

TEST(EcmaScriptDialect, Arguments) {
  struct Case {
    const char* code;
    double args;
  };
  const Case cases[] = {
      {"function f(a, b, c) {}", 3},
      // A comment in a parameter list is no punctuation: it counts.
      {"function f(a, /* b */ c) {}", 3},
      {"const g = (a, b) => a;", 2},
      {"const g = x => x;", 1},
      {"const g = async x => x;", 1},
      // A callback's parameters count in the enclosing function.
      {"function outer(cb) { cb(function (a, b) {}); }", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(file(c.code).args, c.args);
  }
}

TEST(EcmaScriptDialect, ElseIfFlag) {
  const std::string code = "function f(a, b) { if (a) {} else if (b) {} else {} }";
  for (const char* grammar : {"javascript", "typescript", "tsx"}) {
    SCOPED_TRACE(grammar);
    EXPECT_EQ(file(code, dialect::build(grammars::by_name(grammar), true)).cognitive, 3);
    // Clear, the inner if never counts as an else-if: it is nested.
    EXPECT_EQ(file(code, dialect::build(grammars::by_name(grammar), false)).cognitive, 5);
  }
  // The once-built dialects agree across the three grammars.
  EXPECT_EQ(file(code, dialect::javascript()).cognitive, 3);
  EXPECT_EQ(file(code, dialect::typescript()).cognitive, 3);
  EXPECT_EQ(file(code, dialect::tsx()).cognitive, 3);
}

TEST(EcmaScriptDialect, Cognitive) {
  struct Case {
    const char* code;
    double expected;
  };
  const Case cases[] = {
      {"function f() {}", 0},
      {"function f(n) { for (let i = 0; i < n; i++) { if (i) {} } }", 3},
      {"function f(a, b, c) { if (a && b && c) {} }", 2},
      {"function f(a, b, c) { if (a && b || c) {} }", 3},
      // Each expression statement ends the run.
      {"function f(a, b, c, d) { x = a || b; y = c || d; }", 2},
      {"const g = () => { if (a) {} };", 2},
      {"class A { m() { if (a) {} } }", 1},
      {"function outer() { function inner() { if (a) {} } }", 2},
      {"function f(x) { switch (x) { case 1: break; } try {} catch (e) {} }", 2},
      {"function f(a) { return a ? 1 : 2; }", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(file(c.code).cognitive, c.expected);
  }
}

TEST(EcmaScriptDialect, NestedDeclarationMeasuredAloneKeepsItsDepth) {
  const auto units =
      engine::function_units("function outer() {\n  function inner() { if (a) {} }\n}\n", dialect::javascript());
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[1].name, "inner");
  EXPECT_EQ(units[1].metrics.cognitive, 2);
}

TEST(EcmaScriptDialect, Halstead) {
  struct Case {
    const char* code;
    double eta1, eta2, n1, n2;
  };
  const Case cases[] = {
      {"a.b;", 2, 3, 2, 3},
      {"x = x + 1;", 3, 2, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const api::AstMetrics m = file(c.code);
    EXPECT_EQ(m.eta1, c.eta1);
    EXPECT_EQ(m.eta2, c.eta2);
    EXPECT_EQ(m.n1, c.n1);
    EXPECT_EQ(m.n2, c.n2);
  }
}

TEST(EcmaScriptDialect, LinesAndSpaces) {
  const api::AstMetrics m = file(
      "// a\n"
      "const x = 1; // b\n"
      "/* c\n"
      "   d */\n"
      "\n"
      "function f() {}\n");
  EXPECT_EQ(m.sloc, 2);
  EXPECT_EQ(m.cloc, 4);
  EXPECT_EQ(m.blank, 1);
  EXPECT_EQ(m.lloc, 1);  // the function's block
  EXPECT_EQ(m.spaces, 2);  // the program and the function

  api::AstMetrics empty;
  empty.spaces = 1;  // the program itself
  EXPECT_EQ(file(""), empty);
}

TEST(EcmaScriptDialect, TypeScriptAndTsx) {
  const auto ts = engine::function_units("function f(a: number, b?: string): void { if (a) {} }\n",
                                         dialect::typescript());
  ASSERT_EQ(ts.size(), 1U);
  EXPECT_EQ(ts[0].metrics.args, 2);
  EXPECT_EQ(ts[0].metrics.cognitive, 1);

  const auto tsx = engine::function_units("const C = (p: P) => <div>{p.x}</div>;\n", dialect::tsx());
  ASSERT_EQ(tsx.size(), 1U);
  EXPECT_EQ(tsx[0].kind, "arrow");
  EXPECT_EQ(tsx[0].metrics.args, 1);
}

TEST(EcmaScriptDialect, BlankLinesAtEveryEndOfAFile) {
  for (const Dialect* d : {&dialect::javascript(), &dialect::typescript(), &dialect::tsx()}) {
    const auto measured = [&](std::string_view text) { return file(text, *d); };
    engine::testing::expect_blank_lines_at_every_end("let a = 1;", measured);
  }
}

// A row is one line however many comments it holds, and a row that holds
// code is no comment line of its own; in JavaScript, TypeScript and TSX.
TEST(EcmaScriptDialect, ARowIsOneLine) {
  for (const Dialect* d : {&dialect::javascript(), &dialect::typescript(), &dialect::tsx()}) {
    engine::testing::expect_line_counts(
        {
            {"/* a\n b */ // c\nlet x = 1;\n", 1, 2, 0},
            {"/* a */ /* b */\nlet x = 1;\n", 1, 1, 0},
            {"let x = 1; /* a */ // b\n", 1, 1, 0},
            {"/** a\n b */ let x = 1; // c\n", 1, 2, 0},
            {"let x = 1; /* a\n b */ let y = 2;\n", 2, 2, 0},
            {"let s = `a\nb`; /* c */ // d\n", 2, 1, 0},
        },
        [&](std::string_view text) { return file(text, *d); });
  }
}

// A token the parser inserts after a syntax error has no text: it starts no
// row (a comment-only row stays one), and counts as the written token does;
// in JavaScript, TypeScript and TSX.
TEST(EcmaScriptDialect, InsertedTokensStartNoRow) {
  for (const Dialect* d : {&dialect::javascript(), &dialect::typescript(), &dialect::tsx()}) {
    engine::testing::expect_inserted_tokens_start_no_row(
        {
            // An inserted closing parenthesis.
            {"function f(a) {\n  if (a\n  // c\n  {}\n}\n", "function f(a) {\n  if (a\n  // c\n  ) {}\n}\n", 4, 1, 0},
            // An inserted name, an operand of empty text.
            {"function f(a) {\n  return (a +\n  // c\n  );\n}\n", "function f(a) {\n  return (a + a\n  // c\n  );\n}\n",
             4, 1, 0},
        },
        *d);
  }
}

// A row of white space alone inside a template literal or a block comment is
// no blank line.
TEST(EcmaScriptDialect, BlankRowsInsideTokens) {
  engine::testing::expect_blank_rows(
      {
          {"inside and after a template", "const s = `a\n\n  b`;\n\nf();\n", 3, 0, 1, -1},
          {"between substitutions", "const t = `${a}\n\n${b}`;\n", 2, 0, 0, -1},
          {"inside a substitution", "const t = `${\n\na}`;\n", 2, 0, 1, -1},
          // After a line continuation, the template's text starts a row.
          {"after a line continuation", "const s = `a\\\n   \n${b}`;\n", 3, 0, 0, -1},
          {"after a line continuation in a function", "function f() {\n  return `a\\\n   \n${b}`;\n}\n", 5, 0, 0, 0},
          {"inside a template in a function", "function f() {\n  return `\n\n`;\n}\n", 4, 0, 0, 0},
          {"inside a block comment", "/*\n\n*/\nf();\n", 1, 3, 0, -1},
          {"a function without", "function f() {\n  return 1;\n}\n", 3, 0, 0, 0},
      },
      dialect::javascript());
  engine::testing::expect_blank_rows(
      {
          {"a TypeScript template", "const s: string = `\n\n`;\n\nf();\n", 3, 0, 1, -1},
          {"after a line continuation", "const s = `a\\\n   \n${b}`;\n", 3, 0, 0, -1},
          {"after a line continuation in a function",
           "function f(): string {\n  return `a\\\n   \n${b}`;\n}\n", 5, 0, 0, 0},
      },
      dialect::typescript());
}

}  // namespace
}  // namespace plugins::ecmascript
