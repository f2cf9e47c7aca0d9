#include "platform/toml/document.hpp"
#include "platform/toml/key_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// `count` parts "a" joined by ".".
std::string dotted(std::size_t count) {
  std::string out = "a";
  for (std::size_t i = 1; i < count; ++i) out += ".a";
  return out;
}

// Keys deeper than the limit, however they reach that depth, are refused
// before the parser reads them, naming where the key starts. 35,000 parts
// once exhausted the parser's stack.
TEST(KeyDepth, DeepKeysAreRefusedWithTheirPlace) {
  const std::string limit = std::to_string(tomlio::kMaxKeyDepth);
  const std::size_t over = tomlio::kMaxKeyDepth + 1;
  struct Case {
    std::string text;
    std::string place;
  };
  const Case cases[] = {
      {"[" + dotted(over) + "]\n", "line 1, column 1"},
      {"x = 1\n\n[[" + dotted(35'000) + "]]\n", "line 3, column 1"},
      {"version = \"5.0\"\n" + dotted(35'000) + " = 1\n", "line 2, column 1"},
      {"a = 1\n  " + dotted(over) + "=1", "line 2, column 3"},
      // The header's parts and the key's parts add up.
      {"[" + dotted(200) + "]\nb = 1\n" + dotted(57) + " = 1\n", "line 3, column 1"},
      // So do the keys of the inline tables around a key, inside arrays too.
      {"[t]\nx = { " + dotted(200) + " = { y = 1, " + dotted(56) + " = 2 } }\n", "line 2, column 418"},
      {"x = [1, [{ a = 2 }, { " + dotted(over) + " = 3 }]]\n", "line 1, column 23"},
      // Quoted parts count like bare ones; an unclosed header still counts.
      {"['q'." + dotted(over - 1) + "\n", "line 1, column 1"},
      {"\"p\" . " + dotted(over - 1) + " = 1\n", "line 1, column 1"},
      // A byte-order mark does not hide a header, nor does a carriage
      // return that begins no line break (the parser stops at it).
      {"\xEF\xBB\xBF[" + dotted(200) + "]\n" + dotted(57) + " = 1\n", "line 2, column 1"},
      {"\r[" + dotted(over) + "]\n", "line 1, column 2"},
      // The quotes after the two a multi-line string may end with open no
      // string: the parser ends it at its fifth closing quote and stops at
      // the sixth.
      {"a = \"\"\"x\"\"\"\"\"\"\"\"\n[" + dotted(over) + "]\n\"\"\"\n", "line 2, column 1"},
      {"a = '''x''''''''\n" + dotted(over) + " = 1\n'''\n", "line 2, column 1"},
  };
  for (const Case& c : cases) {
    auto parsed = tomlio::parse(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text.substr(0, 60);
    EXPECT_EQ(parsed.error().message(), "key nested more than " + limit + " levels deep at " + c.place)
        << c.text.substr(0, 60);
  }
}

// Up to the limit a key is read as ever.
TEST(KeyDepth, KeysAtTheLimitAreRead) {
  const std::size_t limit = tomlio::kMaxKeyDepth;
  for (const std::string& text : {"[" + dotted(limit) + "]\n", "[[" + dotted(limit - 1) + "]]\nb = 1\n",
                                  "[" + dotted(limit - 2) + "]\nb.c = 1\n",
                                  "x = [{ " + dotted(limit - 2) + " = { y = 1 } }]\n"}) {
    auto parsed = tomlio::parse(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error().message();
  }
  auto parsed = tomlio::parse("[" + dotted(limit - 1) + "]\nb = 7\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  const toml::node* at = &*parsed;
  for (std::size_t i = 1; i < limit; ++i) at = at->as_table()->get("a");
  EXPECT_EQ((*at->as_table())["b"].value_or(0), 7);
}

// Dots in strings, quoted keys and comments are no key parts, and text that
// only looks like a header inside a string is no header.
TEST(KeyDepth, DotsOutsideKeysDoNotCount) {
  const std::string deep = dotted(1'000);
  const std::string texts[] = {
      "a = \"" + deep + "\"\n",
      "a = '" + deep + "'\n",
      "\"" + deep + "\" = 1\n",
      "['" + deep + "']\nb = 1\n",
      "# [" + deep + "]\na = 1 # " + deep + "\n",
      "a = \"\"\"\n[" + deep + "]\n" + deep + " = 1\n\"\"\"\n",
      "a = '''\n[" + deep + "]\n'''\n",
      "a = \"\\\"[" + deep + "]\"\n",
      "a = \"\"\"x\\\"\"\"[" + deep + "]\"\"\"\n",
      "a = \"\"\"x\"\"\"\"\nb = '''y''''\n",
      "a = [\"" + deep + "\", # " + deep + "\n  '" + deep + "']\n",
      "a = { b = \"" + deep + "\", c = ['" + deep + "'] }\n",
      "a = 1.5\nb = 1979-05-27T07:32:00.999Z\n",
  };
  for (const std::string& text : texts) {
    EXPECT_TRUE(tomlio::check_keys(text).ok()) << text.substr(0, 60);
    auto parsed = tomlio::parse(text);
    EXPECT_TRUE(parsed.ok()) << text.substr(0, 60) << ": " << parsed.error().message();
  }
}

// A quote inside a bare value opens no string, so what follows it is still
// read for keys: the parser would not stop there before the deep key.
TEST(KeyDepth, QuotesInsideBareWordsHideNoKey) {
  const std::string deep = dotted(tomlio::kMaxKeyDepth + 1);
  for (const std::string& text : {"a = x'\n" + deep + " = 1\n", "a = 1\"\"\"\n[" + deep + "]\n\"\"\"\n",
                                  "a.b'''c = 1\n[" + deep + "]\n'''\n"}) {
    EXPECT_FALSE(tomlio::check_keys(text).ok()) << text.substr(0, 20);
  }
}

// Every part of a table header or a dotted key counts against the bound of
// keys and values, and every value, elements of arrays and inline tables
// included; nothing inside a string or a comment does, nor the comma before
// a closing bracket. Past the bound the document is refused, naming where
// the first key or value past it starts.
TEST(KeyDepth, KeysAndValuesAreCountedAgainstTheBound) {
  const struct {
    std::string text;
    std::size_t count;
    std::string last;  // where the last one starts
  } cases[] = {
      {"[a.b.c]\n", 3, "line 1, column 5"},
      {"a = 1\n", 2, "line 1, column 5"},
      {"a = [1, 2, [3]]\n", 6, "line 1, column 13"},
      {"a = [1,]\n", 3, "line 1, column 6"},
      {"a = { b = 1, c.d = 'x.y' } # e.f = [1]\n", 7, "line 1, column 20"},
      {"[[t]]\n[[t]]\nx = 1979-05-27T07:32:00Z\n", 4, "line 3, column 5"},
      {"a = \"\"\"\nb = 1\n[c.d]\n\"\"\"\n\"e.f\" = []\n", 4, "line 5, column 9"},
      {"a = [\n  { b = [] },\n  {},\n]\n", 6, "line 3, column 3"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(tomlio::check_keys(c.text, c.count).ok()) << c.text;
    auto refused = tomlio::parse(c.text, tomlio::Version::toml_1_0, c.count - 1);
    ASSERT_FALSE(refused.ok()) << c.text;
    EXPECT_EQ(refused.error().message(),
              "more than " + std::to_string(c.count - 1) + " keys and values in the document at " + c.last)
        << c.text;
    EXPECT_TRUE(tomlio::parse(c.text, tomlio::Version::toml_1_0, c.count).ok()) << c.text;
  }
}

}  // namespace
