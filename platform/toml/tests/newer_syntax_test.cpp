#include "platform/toml/newer_syntax.hpp"
#include "platform/toml/structure.hpp"

#include <gtest/gtest.h>

#include "platform/toml/document.hpp"

namespace {

// Texts the parser reads the same once lowered: TOML 1.0 comes back byte for
// byte, and 1.1's inline tables and escapes become their 1.0 forms with the
// lines after them where they were.
TEST(NewerSyntax, LowersOnlyWhatTomlOneOneAdds) {
  struct Row {
    const char* text;
    const char* lowered;
  };
  const Row rows[] = {
      // TOML 1.0, unchanged: arrays over lines with comments and a trailing
      // comma, strings holding braces, commas, quotes and '#'.
      {"a = [\n  1, # one\n  2,\n]\n", "a = [\n  1, # one\n  2,\n]\n"},
      {"s = \"{ x, } # \\\" \\\\\"\nt = '{,}'\n", "s = \"{ x, } # \\\" \\\\\"\nt = '{,}'\n"},
      {"m = \"\"\"\n{ a,\n}\"\"\"\"\"\nl = '''\n'{,}''''\n",
       "m = \"\"\"\n{ a,\n}\"\"\"\"\"\nl = '''\n'{,}''''\n"},
      {"x = { a = 1, b = [1, 2] }\n[t.\"{\"]\n", "x = { a = 1, b = [1, 2] }\n[t.\"{\"]\n"},
      // An inline table over lines, a comment in it and a trailing comma.
      {"d = { path = \"../y\", # local\n  version = \"1\",\n}\nz = 1\n",
       "d = { path = \"../y\",    version = \"1\"  }\n\n\nz = 1\n"},
      // Nested: the breaks come back after the outermost brace; an array in
      // a table keeps its own.
      {"d = { a = { b = 1,\n}, c = [1,\n2], }\n", "d = { a = { b = 1  }, c = [1,\n2]  }\n\n"},
      {"a = [ { x = 1,\n}, { y = 2 } ]\n", "a = [ { x = 1  }\n, { y = 2 } ]\n"},
      {"d = {\r\n  a = 1,\r\n}\r\n", "d = {    a = 1   }\n\n\r\n"},
      // Escapes of basic strings; literal strings hold no escapes.
      {"e = \"\\e[0m \\x41\\xZZ\"\nl = '\\e\\x41'\n", "e = \"\\u001B[0m \\u0041\\xZZ\"\nl = '\\e\\x41'\n"},
      {"m = \"\"\"\\e\\x7f\"\"\"\n", "m = \"\"\"\\u001B\\u007f\"\"\"\n"},
      // Text that is no TOML is copied for the parser to refuse.
      {"d = { a = 1,\n", "d = { a = 1, \n"},
      {"s = \"open\nt = }\n", "s = \"open\nt = }\n"},
      {"x = \"\\", "x = \"\\"},
      // What TOML 1.1 refuses in an inline table stays, and so does the
      // rest: a comma with no value before it, a string that runs into a
      // line break, a line break or comment inside a key and its value.
      {"t = { , }\nu = {\n}\n", "t = { , }\nu = {\n}\n"},
      {"x = {\n a = \"broken\nstring\", b = 1 }\n", "x = {  a = \"broken\nstring\", b = 1 }\n\n"},
      {"x = { a =\n 1 }\n", "x = { a =\n 1 }\n"},
      {"x = { a = 1,, }\n", "x = { a = 1,, }\n"},
      {"x = { a # k\n = 1 }\n", "x = { a # k\n = 1 }\n"},
      // A brace where no value starts opens no inline table.
      {"{ a = 1,\n}\n", "{ a = 1,\n}\n"},
      {"k { a = 1,\n}\n", "k { a = 1,\n}\n"},
      {"[t]\n]{ a = 1,\n}\n", "[t]\n]{ a = 1,\n}\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(tomlio::lower_newer_syntax(row.text).text, row.lowered) << row.text;
}

// Inline tables are lowered as deep as the parser reads values; past that
// the text goes as it is, for the parser to refuse.
TEST(NewerSyntax, LowersAsDeepAsTheParserReads) {
  for (const std::size_t open : {tomlio::kMostNested - 1, tomlio::kMostNested}) {
    const std::string text = "a = " + std::string(open, '[') + "{ b = 1,\n}" + std::string(open, ']') + "\n";
    const std::string lowered = tomlio::lower_newer_syntax(text).text;
    if (open < tomlio::kMostNested) {
      EXPECT_EQ(lowered, "a = " + std::string(open, '[') + "{ b = 1  }\n" + std::string(open, ']') + "\n");
    } else {
      EXPECT_EQ(lowered, text);
    }
  }
}

TEST(NewerSyntax, ManifestsParseAsTomlOneOne) {
  const std::string manifest =
      "[package]\nname = \"p\"\n[dependencies]\ny = { path = \"../y\", }\n"
      "z = {\n  version = \"1\", # pinned\n  features = [\"a\",],\n}\n[package.metadata.vorlix]\nversion = \"5.0\"\n";
  auto strict = tomlio::parse(manifest);
  ASSERT_FALSE(strict.ok());
  auto parsed = tomlio::parse(manifest, tomlio::Version::toml_1_1);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ((*parsed)["dependencies"]["y"]["path"].value<std::string>(), "../y");
  EXPECT_EQ((*parsed)["dependencies"]["z"]["features"][0].value<std::string>(), "a");
  EXPECT_EQ((*parsed)["package"]["metadata"]["vorlix"]["version"].value<std::string>(), "5.0");
  EXPECT_EQ(tomlio::parse("e = \"\\e\"\n", tomlio::Version::toml_1_1)->get("e")->value<std::string>(), "\x1b");

  // A fault after an inline table over lines is placed on its own line.
  auto bad = tomlio::parse("a = {\n b = 1,\n}\nc = = 2\n", tomlio::Version::toml_1_1);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message().find(" at line 4, column "), std::string::npos) << bad.error().message();
}

// A 1.1 document is read as TOML 1.1 reads it: what it allows is read,
// what it refuses is refused, and an error names its own line, also inside
// an inline table over lines and after one (0: the document is read).
TEST(NewerSyntax, RefusesWhatTomlOneOneRefusesOnItsOwnLine) {
  struct Row {
    const char* text;
    int line;
  };
  const Row rows[] = {
      {"x = { a = 1 # one\n , b = 2, # two\n}\n", 0},
      {"x = {\n  d = 1979-05-27 07:32:00,\n  f = 1.5e3, s = \"\"\"\n{,}\"\"\",\n  n = { m = [\n1,\n] },\n}\ny = 1\n", 0},
      {"title = { , }\n", 1},
      {"x = { a = 1, , }\n", 1},
      {"x = { a = 1 b = 2 }\n", 1},
      {"x = { a = \"broken\nstring\", b = 1 }\n", 1},
      {"x = {\n  a = 1,\n  b = \"broken\n string\",\n}\n", 3},
      {"x = {\n  a = 1,\n  b = = 2,\n}\n", 3},
      {"x = {\n  a = 1,\n  b = \"\\q\",\n}\n", 3},
      {"x = {\n  a =\n  1,\n}\n", 2},
      {"x = {\n  d = 1979-05-27\n07:32:00,\n}\n", 3},
      {"x = {\n  f = 1 # one\n.5,\n}\n", 3},
      {"x = {\n  n = { m = 1 } 2,\n}\n", 2},
      {"x = {\n  a.\n  b = 1,\n}\n", 2},
      {"x = {\n  a = 1, # one\n  \u00e9 = 2,\n}\n", 3},
      {"x = {\n  a = 1,\n}\ny = { \"\\e\" = 1, z = }\n", 4},
      {"x = {\n  a = 1,\n}\nz = \"\\e\\e\\e\\e\" w\n", 4},
      // A comment holds no control character but the tab, and only UTF-8.
      {"x = {\n  a = 1, # \t\u00e9\n}\n", 0},
      {"x = {\n  a = 1, # \x01\n}\n", 2},
      {"x = {\n  a = 1, # \x7f\n}\n", 2},
      {"x = {\n  a = 1, # \xff\n}\n", 2},
  };
  for (const Row& row : rows) {
    const auto parsed = tomlio::parse(row.text, tomlio::Version::toml_1_1);
    if (row.line == 0) {
      EXPECT_TRUE(parsed.ok()) << row.text << "\n" << parsed.error().message();
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << row.text;
    EXPECT_NE(parsed.error().message().find(" at line " + std::to_string(row.line) + ", column "), std::string::npos)
        << row.text << "\n" << parsed.error().message();
  }
  // The column is the one of the text as written.
  const auto escaped = tomlio::parse("x = {\n  a = 1,\n}\nz = \"\\e\\e\\e\\e\" w\n", tomlio::Version::toml_1_1);
  ASSERT_FALSE(escaped.ok());
  EXPECT_NE(escaped.error().message().find(" at line 4, column 16"), std::string::npos) << escaped.error().message();
}

}  // namespace
