// Syntax errors and the limits that keep hostile input from crashing the
// parser or anything that walks its tree.
#include "platform/cel/parser.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/cel/cel.hpp"

namespace cel {
namespace {

// Joins n copies of s; reserving s.size() * n first keeps the texts of a hundred thousand
// characters built below from reallocating as they grow.
std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

struct ErrorCase {
  std::string text;
  std::string message;  // the whole error message
};

// Columns count characters, not bytes: in "'é' + #" the é takes two bytes, yet '#' is reported at
// column 7, its seventh character. At end of input the column is one past the last character, as
// with column 8 for the seven-character "eta1 + ".
TEST(ParserTest, SyntaxErrorsNameLineAndColumn) {
  const ErrorCase cases[] = {
      {"eta1 + ", "syntax error at line 1, column 8: expected an expression, found end of input"},
      {"a +\n  * b", "syntax error at line 2, column 3: expected an expression, found '*'"},
      {"size(x", "syntax error at line 1, column 7: expected ')', found end of input"},
      {"a = 1", "syntax error at line 1, column 3: unexpected '=' (equality is written '==')"},
      {"a & b", "syntax error at line 1, column 3: unexpected '&' (logical and is written '&&')"},
      {"x y", "syntax error at line 1, column 3: unexpected 'y' after the end of the expression"},
      {"'é' + #", "syntax error at line 1, column 7: unexpected character '#'"},
      {"'abc", "syntax error at line 1, column 1: unterminated string literal"},
      {"'a\nb'", "syntax error at line 1, column 1: line break in a single-quoted string literal"},
      {"'\\q'", "syntax error at line 1, column 2: invalid escape sequence '\\q'"},
      {"'\\ud800'", "syntax error at line 1, column 2: invalid Unicode code point in escape sequence"},
      {"9223372036854775808", "syntax error at line 1, column 1: integer literal out of range"},
      {"18446744073709551616u", "syntax error at line 1, column 1: integer literal out of range"},
      {"if", "syntax error at line 1, column 1: 'if' is a reserved word and cannot be used as a name"},
      {"has(x)", "syntax error at line 1, column 1: has() takes a field selection such as has(m.field)"},
      {"[1].all(1, true)", "syntax error at line 1, column 9: all() takes a simple variable name as argument 1"},
      {"a.", "syntax error at line 1, column 3: expected a field name after '.', found end of input"},
  };
  // ASSERT ends the test at the first text that parses, since it would have no error to read.
  for (const auto& c : cases) {
    auto ast = detail::parse(c.text);
    ASSERT_FALSE(ast) << c.text;
    EXPECT_EQ(ast.error().message(), c.message) << c.text;
  }
}

TEST(ParserTest, RejectsInvalidUtf8AndOverlongText) {
  // The lone lead byte in the second literal is reported at its own position, column 8.
  auto bad = detail::parse("'a' + '\xc3('");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "syntax error at line 1, column 8: invalid UTF-8");
  // 60000 copies of "1+" and a final "1" make 120001 characters; only the phrase is checked, not
  // the whole message.
  auto longer = detail::parse(repeat("1+", 60000) + "1");
  ASSERT_FALSE(longer);
  EXPECT_NE(longer.error().message().find("expression too long"), std::string::npos);
}

// Each shape nests deeper than any parser recursion or tree walk could take
// on a small stack; each must end in an error, not a crash.
TEST(ParserTest, VeryDeepExpressionsFailCleanly) {
  // The shapes cover grouping, unary operators, list and map literals, calls, indexing, field
  // selection, member calls, binary chains, the conditional and a macro. The '+' and '&&' chains
  // are flat in the text, yet they too must end in the depth error.
  const std::string cases[] = {
      repeat("(", 40000) + "1" + repeat(")", 40000),
      repeat("-", 90000) + "1",
      repeat("!", 90000) + "true",
      repeat("[", 40000) + repeat("]", 40000),
      repeat("{1:", 20000) + "1" + repeat("}", 20000),
      repeat("f(", 30000) + repeat(")", 30000),
      "x" + repeat("[0]", 30000),
      "a" + repeat(".b", 40000),
      "a" + repeat(".f()", 20000),
      "1" + repeat(" + 1", 20000),
      "true" + repeat(" && true", 10000),
      repeat("true ? 1 : ", 9000) + "0",
      repeat("[1].map(x, ", 5000) + "x" + repeat(")", 5000),
  };
  // Failures print only the first 40 characters instead of the whole text.
  for (const auto& text : cases) {
    auto ast = detail::parse(text);
    ASSERT_FALSE(ast) << text.substr(0, 40);
    EXPECT_NE(ast.error().message().find("nested too deeply"), std::string::npos)
        << text.substr(0, 40) << ": " << ast.error().message();
  }
}

TEST(ParserTest, NestingJustBelowTheCapCompilesAndRuns) {
  Environment env;
  int depth = detail::kMaxDepth - 2;
  auto parens = env.compile(repeat("(", depth) + "7" + repeat(")", depth));
  auto sum = env.compile("1" + repeat(" + 1", detail::kMaxDepth - 1));
  auto lists = env.compile("size(" + repeat("[", depth - 2) + repeat("]", depth - 2) + ")");
  ASSERT_TRUE(parens) << parens.error().message();
  ASSERT_TRUE(sum) << sum.error().message();
  ASSERT_TRUE(lists) << lists.error().message();
  Activation act(env);
  EXPECT_EQ(parens->evaluate(act)->as_int(), 7);
  // The first 1 and kMaxDepth - 1 further terms make kMaxDepth ones, so the sum is kMaxDepth
  // itself.
  EXPECT_EQ(sum->evaluate(act)->as_int(), detail::kMaxDepth);
  // size counts the outermost list, which holds one nested list however deep it goes, so the
  // result is 1.
  EXPECT_EQ(lists->evaluate(act)->as_int(), 1);
}

}  // namespace
}  // namespace cel
