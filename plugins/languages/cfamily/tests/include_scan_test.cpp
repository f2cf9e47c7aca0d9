// The line scan for `#include` directives and the line count of a file.
#include "plugins/languages/cfamily/include_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugins::cfamily {
namespace {

// Each case hands one line to include_of_line with the directive word "include" and line number 7;
// only accepted lines go on to check the returned text, delimiter kind and line.
TEST(IncludeScan, DirectiveVariants) {
  struct Case {
    std::string line;
    bool include;
    // The defaults are empty text and no angle brackets, so rejected cases give only the line and
    // quoted cases leave out the angle flag.
    std::string text = {};
    bool angle = false;
  };
  // Leading spaces, tabs or a non-breaking space, spaces after '#', a glued delimiter and a
  // trailing comment are all accepted; a macro name, an empty or unterminated name, another
  // directive word, a different case, and text or a comment opener before '#' are rejected.
  const Case cases[] = {
      {"#include <stdio.h>", true, "stdio.h", true},
      {"#include \"a.h\"", true, "a.h"},
      {"  #  include   \"sys/e.h\"  // a comment", true, "sys/e.h"},
      {"\t#\tinclude\t<x.h>", true, "x.h", true},
      {"\xc2\xa0#include \"nbsp.h\"", true, "nbsp.h"},  // U+00A0 is white space
      {"#include<glued.h>", true, "glued.h", true},
      {"#include \"a.h\" \"b.h\"", true, "a.h"},       // only the first text
      {"#include <a\"b.h>", true, "a\"b.h", true},      // each delimiter closes its own kind
      {"#include \"a>b.h\"", true, "a>b.h"},
      {"#include MACRO_HEADER", false},
      {"#include \"unterminated.h", false},
      {"#include <unterminated.h", false},
      {"#include \"\"", false},
      {"#include <>", false},
      {"#include", false},
      {"#include   ", false},
      {"#include_next <next.h>", false},
      {"#Include <a.h>", false},
      {"#import <a.h>", false},
      {"int x; #include <a.h>", false},
      {"/* #include \"a.h\" */", false},
      {"// #include \"a.h\"", false},
      {"include <a.h>", false},
      {"", false},
      {"#", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Include found;
    // ASSERT stops this case on a wrong verdict, so the checks below never read an Include that
    // was not filled.
    ASSERT_EQ(include_of_line(c.line, "include", 7, found), c.include);
    if (!c.include) continue;
    EXPECT_EQ(found.text, c.text);
    EXPECT_EQ(found.angle, c.angle);
    // The number given to the call comes back unchanged.
    EXPECT_EQ(found.line, 7u);
  }
}

// The directive word is a parameter: with "import" the same scan accepts #import and rejects
// #include.
TEST(IncludeScan, AnotherDirectiveWord) {
  Include found;
  EXPECT_TRUE(include_of_line("#import <a.h>", "import", 1, found));
  EXPECT_EQ(found.text, "a.h");
  EXPECT_FALSE(include_of_line("#include <a.h>", "import", 1, found));
}

// Lines are numbered from 1 and "\r\n" ends one line; #if 0 hides nothing, a line starting with "
// * " is rejected like any text before '#', and a last line with no line feed is still scanned.
TEST(IncludeScan, LinesAreNumberedFromOneWithCarriageReturnsDropped) {
  const std::string source =
      "/* head */\r\n"
      "\r\n"
      "#include \"b.h\"\r\n"
      "#if 0\n"
      "#include <skipped.h>\n"
      "#endif\n"
      " * #include \"in_comment.h\"\n"
      "#include <last.h>";
  const std::vector<Include> found = scan_includes(source, "include");
  EXPECT_EQ(found, (std::vector<Include>{{"b.h", false, 3}, {"skipped.h", true, 5}, {"last.h", true, 8}}));
  EXPECT_TRUE(scan_includes("", "include").empty());
}

TEST(IncludeScan, CountLines) {
  struct Case {
    std::string text;
    std::int64_t lines;
  };
  // A final line feed closes the last line rather than opening a new one, so "a\n" counts 1 and
  // "a\nb\n" counts 2; empty text still counts 1.
  const Case cases[] = {
      {"", 1}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\nb\n", 2}, {"\n\n\n", 3}, {"\n", 1}, {"a\r\nb\r\n", 2},
  };
  // PrintToString shows the escaped text, so line feeds are visible when a case fails.
  for (const Case& c : cases) EXPECT_EQ(count_lines(c.text), c.lines) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace plugins::cfamily
