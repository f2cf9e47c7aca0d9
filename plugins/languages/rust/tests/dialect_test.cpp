// The Rust dialect over the shipped Rust tables: methods and functions,
// return-type exits, labelled breaks, boolean runs, the context-dependent
// Halstead tokens and doc comments.
#include <gtest/gtest.h>

#include <string>

#include "plugins/engine/tests/blank_rows.hpp"
#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/line_counts.hpp"
#include "plugins/engine/tests/inserted_tokens.hpp"
#include "plugins/languages/rust/dialect.hpp"

namespace plugins::rust {
namespace {

api::AstMetrics file(std::string_view text) { return engine::testing::measure(text, dialect::build()); }

std::string in_fn(std::string_view body) { return "fn f() {\n" + std::string(body) + "\n}\n"; }

TEST(RustDialect, Cognitive) {
  struct Case {
    const char* body;
    double expected;
  };
  const Case cases[] = {
      {"", 0},
      {"if a {} else if b {} else {}", 3},
      {"for x in y { if x {} }", 3},
      {"if a && b && c {}", 2},
      {"if a && b || c {}", 3},
      // Nothing ends the run between statements.
      {"let x = a || b; let y = c || d;", 1},
      {"if a || b {} if c || d {}", 4},
      // A negation marks the run, so each later && differs from it.
      {"let x = !a; let y = b && c; let z = d && e;", 2},
      {"let y = b && c; let z = d && e;", 1},
      {"'outer: loop { break 'outer; }", 1},
      {"loop { break; }", 0},
      {"'l: while a { continue 'l; }", 2},
      {"match x { 1 => {}, _ => {} }", 1},
      {"let g = |x| if x { 1 } else { 2 };", 3},
      {"fn inner() { if a {} }", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(file(in_fn(c.body)).cognitive, c.expected);
  }
}

TEST(RustDialect, ExitsAndBranches) {
  struct Case {
    const char* code;
    double exits, branches;
  };
  const Case cases[] = {
      {"fn f() -> i32 { 1 }", 1, 0},
      {"fn f() {}", 0, 0},
      {"fn f() { return; }", 1, 0},
      {"fn f() -> Result<(), E> { g()?; Ok(()) }", 2, 1},
      {"fn f(x: i32) { match x { 1 => {}, _ => {} } }", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const api::AstMetrics m = file(c.code);
    EXPECT_EQ(m.exits, c.exits);
    EXPECT_EQ(m.branches, c.branches);
  }
}

TEST(RustDialect, UnitKinds) {
  const std::string text =
      "struct S;\n"
      "impl S {\n"
      "    fn m(&self, a: i32) -> i32 {\n"
      "        fn helper() {}\n"
      "        let c = |x, y| x + y;\n"
      "        a\n"
      "    }\n"
      "}\n"
      "trait T { fn t(&self) {} }\n"
      "fn free() {}\n";
  const auto units = engine::function_units(text, dialect::build());
  struct Expected {
    const char* name;
    const char* kind;
    std::uint32_t line;
  };
  const Expected expected[] = {{"m", "method", 3}, {"helper", "fn", 4}, {"t", "method", 9}, {"free", "fn", 10}};
  ASSERT_EQ(units.size(), std::size(expected));
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(units[i].name, expected[i].name);
    EXPECT_EQ(units[i].kind, expected[i].kind);
    EXPECT_EQ(units[i].start_line, expected[i].line);
  }
  const api::AstMetrics& m = units[0].metrics;
  EXPECT_EQ(m.closures, 1);
  EXPECT_EQ(m.args, 4);  // &self, a, and the closure's x and y
  EXPECT_EQ(m.exits, 1);
  EXPECT_EQ(m.spaces, 3);
}

TEST(RustDialect, HalsteadContextTokens) {
  // The `/` and `!` of doc comment markers are no operators.
  const api::AstMetrics docs = file("/// doc\n//! inner\nfn f() {}\n");
  EXPECT_EQ(docs.eta1, 3);  // fn ( {
  EXPECT_EQ(docs.n1, 3);

  const api::AstMetrics ops = file("fn f() { a / b; !c; a || b; println!(); }");
  EXPECT_EQ(ops.eta1, 7);  // fn ( { / ; ! ||
  EXPECT_EQ(ops.n1, 12);   // … with four ; , two ( and two !
  EXPECT_EQ(ops.eta2, 5);  // f a b c println
}

TEST(RustDialect, DocCommentsCountAsOneLine) {
  struct Case {
    const char* code;
    double sloc, cloc, blank;
  };
  const Case cases[] = {
      {"/// doc\nfn f() {}\n", 1, 1, 0},
      {"// plain\nfn f() {}\n", 1, 1, 0},
      {"fn f() {} /// doc\n", 1, 1, 0},
      {"//! a\n//! b\n\nfn f() {}\n", 1, 2, 1},
      {"/// a\r\n\r\nfn f() {}\r\n", 1, 1, 1},
      // At the end of a file without a final line break the doc comment
      // still counts, and its line is no blank line.
      {"fn f() {}\n/// doc", 1, 1, 0},
      {"fn f() {}\n\n// plain", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const api::AstMetrics m = file(c.code);
    EXPECT_EQ(m.sloc, c.sloc);
    EXPECT_EQ(m.cloc, c.cloc);
    EXPECT_EQ(m.blank, c.blank);
  }
}

TEST(RustDialect, NestedFunctionMeasuredAloneKeepsItsDepth) {
  const auto units = engine::function_units("fn outer() {\n    fn inner() { if a {} }\n}\n", dialect::build());
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0].metrics.cognitive, 2);
  EXPECT_EQ(units[1].metrics.cognitive, 2);
}

TEST(RustDialect, LongExpressionChain) {
  constexpr int kTerms = 200000;
  std::string text = "fn f() -> bool {\n    a";
  for (int i = 1; i < kTerms; ++i) text += (i % 2 ? " && a" : " || a");
  text += "\n}\n";
  const auto m = engine::file_metrics(text, dialect::build());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->branches, kTerms - 1);
  // `&&` binds tighter: the `||` chain is one run, and each of the
  // kTerms / 2 `&&` operands differs from it.
  EXPECT_EQ(m->cognitive, 1 + kTerms / 2);
  const auto units = engine::function_units(text, dialect::build());
  ASSERT_EQ(units.size(), 1U);
  EXPECT_EQ(units[0].metrics.n2, kTerms + 1);
}

// A row is one line however many comments it holds, and a row that holds
// code is no comment line of its own.
TEST(RustDialect, ARowIsOneLine) {
  engine::testing::expect_line_counts(
      {
          {"/* a\n b */ // c\nfn f() {}\n", 1, 2, 0},
          {"/* a */ /* b */\nfn f() {}\n", 1, 1, 0},
          {"/* a */ /// b\nfn f() {}\n", 1, 1, 0},
          {"/** a\n b */ /// c\nfn f() {}\n", 1, 2, 0},
          {"fn f() {} /* a */ // b\n", 1, 1, 0},
          {"fn f() { a(); /* b\n c */ d(); }\n", 2, 2, 0},
      },
      file);
}

// A token the parser inserts after a syntax error has no text: it starts no
// row (a comment-only row stays one), and counts as the written token does.
TEST(RustDialect, InsertedTokensStartNoRow) {
  engine::testing::expect_inserted_tokens_start_no_row(
      {
          {"fn f() {\n    let x = 1\n    // c\n}\n", "fn f() {\n    let x = 1;\n    // c\n}\n", 3, 1, 0},
      },
      dialect::build());
}

// The grammar gives a raw string an empty content node on the row of its
// closing quote: a node of no text, written, not inserted, so that row is
// code, in the file and in the function that returns the string.
TEST(RustDialect, EmptyRawStringContentStartsItsRow) {
  engine::testing::expect_empty_nodes_start_their_row(
      {
          // The row of the opening quote holds the string's text: no code,
          // no comment and no blank line.
          {"pub fn f() -> &'static str {\n    r\"\n\"\n}\n", 3, 0, 0, 0, 3},
          {"pub fn f() -> &'static str {\n    r#\"\n\"#\n}\n", 3, 0, 0, 0, 3},
          {"pub fn f() -> &'static [u8] {\n    br\"\n\"\n}\n", 3, 0, 0, 0, 3},
          // Only the row of the closing quote: the one between starts no node
          // and, inside the string, is no blank line either.
          {"pub fn f() -> &'static str {\n    r\"\n\n\"\n}\n", 3, 0, 0, 0, 3},
          // On the row of the opening quote.
          {"const S: &str = r\"\";\n", 1, 0, 0, 0, -1},
      },
      dialect::build());
}

// A row of white space alone inside a string, raw or not, or a block comment
// is no blank line; between the tokens of a macro's body it is one.
TEST(RustDialect, BlankRowsInsideTokens) {
  engine::testing::expect_blank_rows(
      {
          {"inside a raw string", "fn f() -> &'static str {\n    r#\"\n\n\"#\n}\n", 3, 0, 0, 0},
          {"between the tokens of a macro's body", "macro_rules! m {\n    () => {\n\n        1\n    };\n}\n", 5, 0, 1,
           -1},
          {"inside a string in a macro call", "fn g() {\n    println!(\"a\n\nb\");\n}\n", 4, 0, 0, 0},
          // After a line continuation, the string's text starts a row.
          {"after a line continuation", "fn f() -> &'static str {\n    \"abc\\\n   \n\\x41\"\n}\n", 5, 0, 0, 0},
          {"inside a block comment", "/* a\n\n b */\nfn f() {}\n", 1, 3, 0, 0},
          {"a function without", "fn f() -> i32 {\n    1\n}\n", 3, 0, 0, 0},
      },
      dialect::build());
}

}  // namespace
}  // namespace plugins::rust
