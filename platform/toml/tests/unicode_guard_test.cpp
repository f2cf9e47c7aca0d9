#include "platform/toml/document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Non-ASCII characters the parser's white-space table cannot classify
// (U+0492, U+00A1, U+3041, U+FB10) never reach that question: outside
// strings and comments they are refused with a place, inside them they are
// text.
TEST(UnicodeGuard, NonAsciiOutsideStringsIsRefusedWithAPlace) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      // The fuzzer's input: a table header running into U+0492.
      {"version = \"5.0\"\n\n[plugins.python\xD2\x92]\nuses = 1\n",
       "non-ASCII character outside a string or comment at line 3, column 16"},
      {"a = 1 \xC2\xA1\n", "non-ASCII character outside a string or comment at line 1, column 7"},
      {"\xE3\x81\x81 = 1\n", "non-ASCII character outside a string or comment at line 1, column 1"},
      {"a = [1, \xEF\xAC\x90]\n", "non-ASCII character outside a string or comment at line 1, column 9"},
      {"a = \"\"\"x\\\xC2\xA1\"\"\"\n", "invalid escape sequence in a multi-line string at line 1, column 9"},
      // A quote inside a bare word starts no string: the parser reads on
      // through the characters after it (the fuzzer's second input).
      {"version =+'L\xD1\xA7x'\n", "non-ASCII character outside a string or comment at line 1, column 13"},
      {"a = 1.'\xD1\xA7'\n", "non-ASCII character outside a string or comment at line 1, column 8"},
      {"a = [1, 2]'\xD1\xA7'\n", "non-ASCII character outside a string or comment at line 1, column 12"},
      // Nor does a '[' or '{' inside one open an array or a table (the
      // fuzzer's third input).
      {"chain = 9;99['''\xEF\xB4\xBF'''\n", "non-ASCII character outside a string or comment at line 1, column 17"},
      {"a = x{'\xC2\xA1'}\n", "non-ASCII character outside a string or comment at line 1, column 8"},
      // A multi-line string ends at its fifth closing quote at most: the
      // quotes after it open no string.
      {"a = \"\"\"x\"\"\"\"\"\"\"\"\xC2\xA1\"\"\"\n",
       "non-ASCII character outside a string or comment at line 1, column 17"},
  };
  for (const Case& c : cases) {
    auto parsed = tomlio::parse(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

TEST(UnicodeGuard, NonAsciiInStringsAndCommentsIsText) {
  auto parsed = tomlio::parse(
      "\xEF\xBB\xBF# \xC2\xA1 comment\n"
      "\"k\xD2\x92\" = \"\xC2\xA1\"\n"
      "l = '\xE3\x81\x81'\n"
      "m = '''\n\xEF\xAC\x90'''\n"
      "b = \"\"\"\xD2\x92\"\"\"\n"
      "[t.\"\xC2\xA1\"]\n"
      "c = [\n  '\xC2\xA1', # \xC2\xA1\n  {d.\"\xC2\xA1\" = \"\xC2\xA1\"}, \"\xC2\xA1\"]\n"
      "e = [[1], [ '\xC2\xA1' ], {}, { f = [\"\xC2\xA1\"] }]\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ((*parsed)["k\xD2\x92"].value_or(std::string()), "\xC2\xA1");
  EXPECT_EQ((*parsed)["l"].value_or(std::string()), "\xE3\x81\x81");
  EXPECT_EQ((*parsed)["m"].value_or(std::string()), "\xEF\xAC\x90");
  EXPECT_EQ((*parsed)["b"].value_or(std::string()), "\xD2\x92");
  EXPECT_TRUE((*parsed)["t"]["\xC2\xA1"].is_table());
  EXPECT_EQ((*parsed)["t"]["\xC2\xA1"]["c"][2].value_or(std::string()), "\xC2\xA1");
  EXPECT_EQ((*parsed)["t"]["\xC2\xA1"]["c"][1]["d"]["\xC2\xA1"].value_or(std::string()), "\xC2\xA1");
  EXPECT_EQ((*parsed)["t"]["\xC2\xA1"]["e"][1][0].value_or(std::string()), "\xC2\xA1");
  EXPECT_EQ((*parsed)["t"]["\xC2\xA1"]["e"][3]["f"][0].value_or(std::string()), "\xC2\xA1");
}

// After a line-ending backslash the first character of the next text may be
// any character, and reads as itself.
TEST(UnicodeGuard, LineEndingBackslashBeforeNonAsciiText) {
  auto parsed = tomlio::parse("a = \"\"\"one \\\n   \xD2\x92two \\\n\n\xF0\x9F\x98\x80\"\"\"\nb = 1 \xC2\xA1\n");
  ASSERT_FALSE(parsed.ok());
  // The rewrite keeps the line numbers of later places.
  EXPECT_EQ(parsed.error().message(), "non-ASCII character outside a string or comment at line 5, column 7");

  parsed = tomlio::parse("a = \"\"\"one \\\n   \xD2\x92two \\\n\n\xF0\x9F\x98\x80\"\"\"\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ((*parsed)["a"].value_or(std::string()), "one \xD2\x92two \xF0\x9F\x98\x80");
}

// A backslash followed by blanks and no line break is no escape, yet the
// parser asks whether the character after the blanks is white space: that
// character reaches it as its escape, and the parser refuses the backslash.
TEST(UnicodeGuard, BackslashBeforeBlanksAndNonAsciiText) {
  auto parsed = tomlio::parse("a = \"\"\"x \\  \xD2\x92\"\"\"\n");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message(),
            "Error while parsing string: line-ending backslashes must be the last non-whitespace character on the "
            "line at line 1, column 13");
}

// A one-line string that runs into its line's end stops there: the parser
// refuses it on its own line, and the next line is read anew, a string
// opening where a key or a value starts.
TEST(UnicodeGuard, StringsThatDoNotEndStopAtTheirLine) {
  for (const char* text :
       {"a = \"open\n\"\xC2\xA1\" = 1\n", "a = [\"open\n\"\xC2\xA1\"]\n", "a = 'open\nb = '\xC2\xA1'\n"}) {
    auto parsed = tomlio::parse(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_NE(parsed.error().message().find("control characters other than TAB (U+0009) are explicitly prohibited "
                                            "at line 1"),
              std::string::npos)
        << parsed.error().message();
  }
}

// An overlong sequence after a line-ending backslash stays invalid UTF-8: it
// is not turned into an escape the parser would accept.
TEST(UnicodeGuard, InvalidUtf8AfterLineEndingBackslashStaysInvalid) {
  EXPECT_FALSE(tomlio::parse("a = \"\"\"\\\n\xC0\x80\"\"\"\n").ok());
}

}  // namespace
