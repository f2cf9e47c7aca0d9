/*
 * Checks parse and check_syntax. A number's form decides its value type, escapes and UTF-8 in
 * strings are handled, and the last of a repeated key is kept. Each syntax error has an exact
 * message with line and column, and check_syntax must give the same message as parse. Further
 * tests cover the nesting limit and the stability of writing, parsing and writing again.
 */
#include "platform/json/reader.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/json/writer.hpp"

namespace {

using jsonio::Value;

// A non-negative integer is number_unsigned even below 2^63, and a negative one is number_integer.
// -0, and anything with a fraction or an exponent, is a float. 2^64 no longer fits, so it becomes
// a float written as 18446744073709552000.0. A float too small for a double reads as a zero that
// keeps its sign.
TEST(Parse, NumbersKeepTheirForm) {
  const struct {
    const char* text;
    Value::value_t type;
    const char* written;
  } cases[] = {
      {"0", Value::value_t::number_unsigned, "0"},
      {"3", Value::value_t::number_unsigned, "3"},
      {"-3", Value::value_t::number_integer, "-3"},
      {"3.0", Value::value_t::number_float, "3.0"},
      {"1e3", Value::value_t::number_float, "1000.0"},
      {"1E-3", Value::value_t::number_float, "0.001"},
      {"-0", Value::value_t::number_float, "-0.0"},
      {"-0.0", Value::value_t::number_float, "-0.0"},
      {"9223372036854775807", Value::value_t::number_unsigned, "9223372036854775807"},
      {"9223372036854775808", Value::value_t::number_unsigned, "9223372036854775808"},
      {"18446744073709551615", Value::value_t::number_unsigned, "18446744073709551615"},
      {"18446744073709551616", Value::value_t::number_float, "18446744073709552000.0"},
      {"-9223372036854775808", Value::value_t::number_integer, "-9223372036854775808"},
      {"-9223372036854775809", Value::value_t::number_float, "-9223372036854776000.0"},
      {"1e-400", Value::value_t::number_float, "0.0"},
      {"-1e-400", Value::value_t::number_float, "-0.0"},
      {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e3",
       Value::value_t::number_float, "0.0"},
  };
  for (const auto& c : cases) {
    auto v = jsonio::parse(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error().message();
    EXPECT_EQ(v->type(), c.type) << c.text;
    EXPECT_EQ(jsonio::write(*v, jsonio::Style::Compact), c.written) << c.text;
  }
  // signbit is checked separately because -0.0 == 0.0 compares equal.
  auto neg_zero = jsonio::parse("-0");
  EXPECT_TRUE(std::signbit(neg_zero->get<double>()));
}

TEST(Parse, StringsAndEscapes) {
  auto v = jsonio::parse(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "caf)" "\xC3\xA9" R"("])");
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ((*v)[0], "a\"b\\c/d\b\f\n\r\t");
  EXPECT_EQ((*v)[1], "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ((*v)[2], "caf\xC3\xA9");
}

// The later "a" replaces a number with an object. The output is ordered by key bytes, not by input
// order.
TEST(Parse, RepeatedKeysKeepTheLast) {
  auto v = jsonio::parse(R"({"b": 1, "a": 2, "b": 3, "a": {"x": 1}})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(jsonio::write(*v, jsonio::Style::Compact), R"({"a":{"x":1},"b":3})");
}

// End-of-input errors point one past the last byte, so three spaces give column 4. Most escape
// errors point at the backslash, but a bad hex digit points at the digit itself. An out-of-range
// number points at its first byte. A surrogate encoded directly in UTF-8 (ED A0 80) is refused as
// invalid UTF-8.
TEST(Parse, SyntaxErrorsWithPosition) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 8"},
      {"[1, 2", "EOF while parsing a list at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"[1]\n x", "trailing characters at line 2 column 2"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"\n\n  @", "expected value at line 3 column 3"},
      {"[tru]", "invalid literal at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 3"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 1"},
      {"\"a\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\ud83d\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\ude00\"", "lone trailing surrogate in hex escape at line 1 column 2"},
      {"\"a\tb\"", "control character in string at line 1 column 3"},
      {"\"a\xFF\"", "invalid UTF-8 in string at line 1 column 3"},
      {"\"\xED\xA0\x80\"", "invalid UTF-8 in string at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto v = jsonio::parse(c.text);
    ASSERT_FALSE(v.ok()) << c.text;
    // PrintToString shows control and high bytes readably in the failure output.
    EXPECT_EQ(v.error().message(), c.message) << testing::PrintToString(c.text);
    // the syntax alone, without the value, fails the same
    auto syntax = jsonio::check_syntax(c.text);
    ASSERT_FALSE(syntax.ok()) << c.text;
    EXPECT_EQ(syntax.error().message(), c.message) << testing::PrintToString(c.text);
  }
}

// 127 open brackets read and 128 are refused at the 128th "[", which is column 128. Objects count
// toward the same limit. 100000 brackets must fail with the recursion message rather than crash,
// and only the start of its cause is compared.
TEST(Parse, NestingLimit) {
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(jsonio::parse(nested(127)).ok());
  auto too_deep = jsonio::parse(nested(128));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().message(), "recursion limit exceeded at line 1 column 128");
  EXPECT_TRUE(jsonio::check_syntax(nested(127)).ok());
  auto too_deep_syntax = jsonio::check_syntax(nested(128));
  ASSERT_FALSE(too_deep_syntax.ok());
  EXPECT_EQ(too_deep_syntax.error().message(), "recursion limit exceeded at line 1 column 128");
  // objects count the same, and a huge nesting neither crashes nor recurses
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_FALSE(jsonio::parse(objects).ok());
  auto huge = jsonio::parse(std::string(100000, '[') + std::string(100000, ']'));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().cause().rfind("recursion limit exceeded", 0), 0u);
}

TEST(Parse, WriteReadRoundTrip) {
  const std::string text =
      R"({"a":[1,-2,3.5,-0.0,1e-7,1e21,true,false,null],"b":{"":"","k\"":"\u0001\ud83d\ude00"},"c":18446744073709551615})";
  auto v = jsonio::parse(text);
  ASSERT_TRUE(v.ok());
  const std::string pretty = jsonio::write(*v, jsonio::Style::Pretty);
  auto again = jsonio::parse(pretty);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(jsonio::write(*again, jsonio::Style::Compact), jsonio::write(*v, jsonio::Style::Compact));
  EXPECT_EQ(jsonio::write(*again, jsonio::Style::Pretty), pretty);
}

}  // namespace
