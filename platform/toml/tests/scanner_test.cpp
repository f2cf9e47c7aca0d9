#include "platform/toml/scanner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Where each kind of string ends, and the first fault in it.
TEST(TomlScanner, StringsEndWhereTomlEndsThem) {
  struct Row {
    std::string text;
    std::size_t end;
    tomlio::Quote quote;
    const char* fault;
  };
  const Row rows[] = {
      {"\"a#b\" # c", 5, tomlio::Quote::basic, nullptr},
      {"\"a\\\"b\"x", 6, tomlio::Quote::basic, nullptr},
      {"'a\\'x", 4, tomlio::Quote::literal, nullptr},
      {"\"\"\"a\n\"b\"\"\n\"\"\"x", 13, tomlio::Quote::multiline_basic, nullptr},
      // Up to two quotes before the closing three belong to the string.
      {"'''a'''''x", 9, tomlio::Quote::multiline_literal, nullptr},
      // A longer run ends the string after its fifth quote.
      {"'''a''''''''x", 9, tomlio::Quote::multiline_literal, nullptr},
      {"\"\"\"a\"\"\"\"\"\"", 9, tomlio::Quote::multiline_basic, nullptr},
      {"\"\"\"\"\"\"", 6, tomlio::Quote::multiline_basic, nullptr},
      {"\"\" x", 2, tomlio::Quote::basic, nullptr},
      // A one-line string stops before its line's break, a multi-line one
      // at the text's end.
      {"\"broken\nstring\"", 7, tomlio::Quote::basic, "a string that does not end"},
      {"'broken\r\nstring'", 7, tomlio::Quote::literal, "a string that does not end"},
      {"'''open\n", 8, tomlio::Quote::multiline_literal, "a string that does not end"},
      // A line break inside a multi-line basic string may follow a
      // backslash; in a one-line one it may not.
      {"\"\"\"a \\  \r\n\n  b\"\"\"", 17, tomlio::Quote::multiline_basic, nullptr},
      {"\"a \\\nb\"", 4, tomlio::Quote::basic, "an escape that is not one"},
      {"\"\"\"a \\ b\"\"\"", 11, tomlio::Quote::multiline_basic, "an escape that is not one"},
      // A faulty escape still leaves the string ending at its quote.
      {"\"\\q\" x", 4, tomlio::Quote::basic, "an escape that is not one"},
      {"\"\\x4\"", 5, tomlio::Quote::basic, "an escape that is not one"},
      {"\"\\uD800\"", 8, tomlio::Quote::basic, "an escape that is no character"},
      {"\"\\U00110000\"", 12, tomlio::Quote::basic, "an escape that is no character"},
      {"\"\\u12", 5, tomlio::Quote::basic, "an escape that does not end"},
  };
  for (const Row& row : rows) {
    const tomlio::StringSpan span = tomlio::scan_string(row.text, 0);
    EXPECT_EQ(span.end, row.end) << row.text;
    EXPECT_EQ(span.quote, row.quote) << row.text;
    EXPECT_EQ(span.fault == nullptr ? std::string() : span.fault, row.fault == nullptr ? std::string() : row.fault)
        << row.text;
  }
}

// Every escape of TOML 1.1, and what it stands for.
TEST(TomlScanner, EscapesOfTomlOneOne) {
  struct Row {
    const char* text;
    std::uint32_t code_point;
    bool newer;
  };
  const Row rows[] = {
      {"\\b", '\b', false}, {"\\t", '\t', false},   {"\\n", '\n', false},      {"\\f", '\f', false},
      {"\\r", '\r', false}, {"\\\"", '"', false},   {"\\\\", '\\', false},     {"\\e", 0x1B, true},
      {"\\x41", 'A', true}, {"\\xfF", 0xFF, true},  {"\\u00e9", 0xE9, false},  {"\\U0001F600", 0x1F600, false},
  };
  for (const Row& row : rows) {
    const std::string_view text = row.text;
    const tomlio::Escape escape = tomlio::read_escape(text, 0, false);
    EXPECT_EQ(escape.kind, tomlio::Escape::Kind::character) << text;
    EXPECT_EQ(escape.end, text.size()) << text;
    EXPECT_EQ(escape.code_point, row.code_point) << text;
    EXPECT_EQ(escape.newer, row.newer) << text;
  }
}

// The tokens of `text` read in the given ways, but blanks, and whether they
// cover it byte for byte.
std::vector<std::pair<tomlio::Token, std::string>> scanned_tokens(const std::string& text,
                                                                  const std::vector<tomlio::Quotes>& quotes = {}) {
  tomlio::Scanner scanner(text);
  std::vector<std::pair<tomlio::Token, std::string>> tokens;
  std::size_t at = 0;
  for (std::size_t k = 0;; ++k) {
    const tomlio::Lexeme lexeme = scanner.next(k < quotes.size() ? quotes[k] : tomlio::Quotes::open_strings);
    if (lexeme.token == tomlio::Token::end) break;
    EXPECT_EQ(lexeme.begin, at);
    at = lexeme.end;
    if (lexeme.token == tomlio::Token::blank) continue;
    tokens.emplace_back(lexeme.token, text.substr(lexeme.begin, lexeme.end - lexeme.begin));
  }
  EXPECT_EQ(at, text.size());
  return tokens;
}

// The tokens of a text cover it byte for byte; the marks inside strings and
// comments are theirs.
TEST(TomlScanner, TokensCoverTheText) {
  using T = tomlio::Token;
  const std::vector<std::pair<tomlio::Token, std::string>> expected = {
      {T::open_bracket, "["}, {T::word, "a"},      {T::dot, "."},          {T::string, "\"b]\""},
      {T::close_bracket, "]"}, {T::comment, "# [c]"}, {T::line_break, "\r\n"}, {T::word, "x"},
      {T::equals, "="},       {T::open_brace, "{"},  {T::word, "y"},         {T::equals, "="},
      {T::string, "'z,}'"},   {T::comma, ","},       {T::word, "w"},         {T::equals, "="},
      {T::open_bracket, "["}, {T::word, "1"},        {T::comma, ","},        {T::word, "2"},
      {T::dot, "."},          {T::word, "5"},        {T::close_bracket, "]"}, {T::close_brace, "}"},
      {T::line_break, "\n"},
  };
  EXPECT_EQ(scanned_tokens("[a.\"b]\"] # [c]\r\nx = { y = 'z,}', w = [1, 2.5] }\n"), expected);
}

// A "\r" that begins no line break is a token of its own, wherever it
// stands but in a string or a comment.
TEST(TomlScanner, ACarriageReturnAloneIsItsOwnToken) {
  using T = tomlio::Token;
  const std::vector<std::pair<tomlio::Token, std::string>> expected = {
      {T::word, "a"}, {T::carriage_return, "\r"}, {T::word, "b"},    {T::equals, "="},
      {T::carriage_return, "\r"}, {T::string, "\"c\rd\""}, {T::comment, "# e\rf"}, {T::line_break, "\r\n"},
      {T::carriage_return, "\r"},
  };
  EXPECT_EQ(scanned_tokens("a\rb =\r\"c\rd\" # e\rf\r\n\r"), expected);
}

// Where a reader says no string opens, a quote is a byte of a word, which
// runs on through quotes to the next mark.
TEST(TomlScanner, QuotesInWordsOpenNoString) {
  using T = tomlio::Token;
  using Q = tomlio::Quotes;
  const std::vector<std::pair<tomlio::Token, std::string>> expected = {
      {T::word, "x"}, {T::word, "\"y'z\"\"\""}, {T::dot, "."}, {T::string, "'w'"}, {T::comma, ","}, {T::word, "'"},
      {T::comment, "##'"},
  };
  // Read as a reader that follows keys and values would: a string may open
  // only after the dot; the blank after the comma is read too.
  EXPECT_EQ(scanned_tokens("x\"y'z\"\"\".'w', '##'",
                           {Q::open_strings, Q::in_words, Q::in_words, Q::open_strings, Q::in_words, Q::in_words,
                            Q::in_words}),
            expected);
}

}  // namespace
