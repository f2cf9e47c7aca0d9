/*
 * Checks that cargo_said drops the source excerpts cargo quotes under an error: gutter lines of
 * "|", numbered source lines, "..." elisions and carets. It keeps the messages, the causes and the
 * "-->" line that names the file, line and column. The cases follow the layouts of different cargo
 * versions. They also show that carriage returns and trailing newlines are removed, and that lines
 * which only contain a pipe inside ordinary text are kept. Every quoted source line holds the
 * marker abc123, which must not survive.
 */
#include <gtest/gtest.h>

#include <string>

#include "plugins/languages/rust/cargo/said.hpp"

namespace {

// What cargo prints when a manifest it reads does not parse, in the forms of
// its versions: the source lines it quotes go, the messages and the line
// that names the file, line and column stay.
TEST(RustCargoSaid, DropsTheSourceLinesCargoQuotes) {
  const struct {
    const char* name;
    std::string err;
    // The expected result has no trailing newline and no carriage returns.
    std::string said;
  } cases[] = {
      {"excerpt under the message",
       "error: string values must be quoted, expected literal string\n"
       " --> dep/Cargo.toml:1:13\n"
       "  |\n"
       "1 | SECRET_LINE=abc123\n"
       "  |             ^^^^^^\n"
       "error: failed to get `dep` as a dependency of package `app`\n\n"
       "Caused by:\n"
       "  unable to update /w/dep\n",
       "error: string values must be quoted, expected literal string\n"
       " --> dep/Cargo.toml:1:13\n"
       "error: failed to get `dep` as a dependency of package `app`\n\n"
       "Caused by:\n"
       "  unable to update /w/dep"},
      {"excerpt under a cause, line numbers of two widths",
       "error: failed to parse manifest at `/w/dep/Cargo.toml`\n\n"
       "Caused by:\n"
       "  TOML parse error at line 10, column 1\n"
       "     |\n"
       "   9 | TOKEN = \"abc123\"\n"
       "  10 | SECRET_LINE=abc123\n"
       "     | ^\n"
       "  expected `.`, `=`\n",
       "error: failed to parse manifest at `/w/dep/Cargo.toml`\n\n"
       "Caused by:\n"
       "  TOML parse error at line 10, column 1\n"
       "  expected `.`, `=`"},
      {"a span over several lines, an elision, an empty line and carriage returns",
       "error: invalid multi-line basic string\r\n"
       " --> Cargo.toml:1:5\r\n"
       "  |\r\n"
       "1 |   a = \"\"\"\r\n"
       "  |  _____^\r\n"
       "2 | | abc123\r\n"
       "...\r\n"
       "7 | |\r\n"
       "  | |_^ here\r\n",
       "error: invalid multi-line basic string\n"
       " --> Cargo.toml:1:5"},
      {"lines that only look alike",
       "error: 12 crates |in a row\nwarning: 3| pipes\n  = note: see `cargo help`\n|text\n"
       "    ... which satisfies path dependency `o` of package `p v0.1.0 (/w/p)`\n\n\n",
       "error: 12 crates |in a row\nwarning: 3| pipes\n  = note: see `cargo help`\n|text\n"
       "    ... which satisfies path dependency `o` of package `p v0.1.0 (/w/p)`"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    const std::string said = plugins::rust::cargo::cargo_said(c.err);
    EXPECT_EQ(said, c.said) << c.name;
    // Besides exact equality, this asserts directly that no quoted source text leaks into the
    // result, even where an expected string might be edited.
    EXPECT_EQ(said.find("abc123"), std::string::npos) << c.name;
  }
}

}  // namespace
