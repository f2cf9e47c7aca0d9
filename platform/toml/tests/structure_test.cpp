#include "platform/toml/structure.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Where the parts of keys (each with the depth of its key so far) and the
// values of `text` start, in order: "k1@0 k2@1 v@6".
std::string starts_of(std::string_view text) {
  tomlio::Structure structure(text);
  std::string out;
  for (tomlio::Lexeme lexeme = structure.next(); lexeme.token != tomlio::Token::end; lexeme = structure.next()) {
    const std::size_t parts = structure.parts_begun();
    for (std::size_t part = 1; part <= parts; ++part) {
      out += " k" + std::to_string(structure.key_depth() - (parts - part)) + "@" + std::to_string(lexeme.begin);
    }
    if (structure.value_begun()) out += " v@" + std::to_string(lexeme.begin);
  }
  return out.empty() ? out : out.substr(1);
}

TEST(TomlStructure, TellsWhereKeysAndValuesStart) {
  const struct {
    std::string_view text;
    std::string_view starts;
  } cases[] = {
      {"a.b = 1\n", "k1@0 k2@1 v@6"},
      // A dot with no part before it stands after an empty one.
      {".a = 1\n", "k1@0 k2@0 v@5"},
      // A table header's parts count from the root, and its keys' from it.
      {"[t.u]\nx = [1, {y = 2}]\n", "k1@1 k2@2 k3@6 v@10 v@11 v@14 k4@15 v@19"},
      {"[[t]]\nx = 1\n[u]\ny = 2\n", "k1@2 k2@6 v@10 k1@13 k2@16 v@20"},
      // A quote after a value is a byte of a word, no string: the comment
      // after it ends the line.
      {"a = 1\"#\"\nb = 2\n", "k1@0 v@4 k1@9 v@13"},
      {"a = \"#\"\nb = 2\n", "k1@0 v@4 k1@8 v@12"},
      // A quoted key is one part, dots in it included.
      {"\"a.b\".c = 1\n", "k1@0 k2@5 v@10"},
      // Line breaks inside an array are passed over, before its values too;
      // the "[" of a value on a line's start opens no table header.
      {"a = [\n1,\n[2]]\n", "k1@0 v@4 v@6 v@9 v@10"},
      // Inline tables' keys start at their depth, after every comma.
      {"a = {b = 1, c.d = {e = 2}}\n", "k1@0 v@4 k2@5 v@9 k2@12 k3@13 v@18 k4@19 v@23"},
      // A byte-order mark is passed over.
      {"\xEF\xBB\xBF" "a = 1\n", "k1@3 v@7"},
  };
  for (const auto& c : cases) EXPECT_EQ(starts_of(c.text), c.starts) << c.text;
}

// What each token that is no blank, comment or line break is and does:
// "s" a string, "w" a word, "(a" "(t" an array or inline table opened, ")a"
// ")t" closed, and any other token as it stands.
std::string events_of(std::string_view text) {
  tomlio::Structure structure(text);
  std::string out;
  for (tomlio::Lexeme lexeme = structure.next(); lexeme.token != tomlio::Token::end; lexeme = structure.next()) {
    using tomlio::Token;
    std::string event = lexeme.token == Token::string ? "s"
                        : lexeme.token == Token::word ? "w"
                                                      : std::string(text.substr(lexeme.begin, lexeme.end - lexeme.begin));
    if (structure.opened() != Token::end) event = structure.opened() == Token::open_bracket ? "(a" : "(t";
    if (structure.closed() != Token::end) event = structure.closed() == Token::open_bracket ? ")a" : ")t";
    if (lexeme.token == Token::blank || lexeme.token == Token::line_break || lexeme.token == Token::comment) continue;
    out += (out.empty() ? "" : " ") + event;
  }
  return out;
}

TEST(TomlStructure, TellsWhatEachTokenOpensAndCloses) {
  const struct {
    std::string_view text;
    std::string_view events;
  } cases[] = {
      {"[a.\"b\"]\nx = [1, {y = 'z'}]\n", "[ w . s ] w = (a w , (t w = s )t )a"},
      // A table header's "[[" is one token; its "]]" two, closing nothing.
      {"[[t]]\n", "[[ w ] ]"},
      // "[" opens a header only at a line's start outside any value.
      {"a = [\n[1]]\n", "w = (a (a w )a )a"},
      // A string opens where a part of a key may start: after a dot, a
      // bracket, a brace, a comma, an equals sign or, in an inline table, a
      // line break; a quote after a part is a byte of a word.
      {"a \"x\"\n", "w w"},
      {"a{\"x\"\n", "w { s"},
      {"a = {b\n\"c\" = 1}\n", "w = (t w s = w )t"},
      // After a value, a quote is a byte of a word.
      {"a = 1\"x\"\n", "w = w w"},
  };
  for (const auto& c : cases) EXPECT_EQ(events_of(c.text), c.events) << c.text;
}

// As many arrays and inline tables open as the parser reads are followed;
// at the value that would open one more, the text ends for the readers.
TEST(TomlStructure, FollowsValuesAsDeepAsTheParserReads) {
  const struct {
    std::size_t open;
    bool stopped;
  } cases[] = {{tomlio::kMostNested, false}, {tomlio::kMostNested + 1, true}};
  for (const auto& c : cases) {
    const std::string text = "a = " + std::string(c.open, '[') + std::string(c.open, ']') + "\nb = 1\n";
    tomlio::Structure structure(text);
    std::size_t values = 0;
    tomlio::Lexeme lexeme = structure.next();
    for (; lexeme.token != tomlio::Token::end; lexeme = structure.next()) values += structure.value_begun() ? 1 : 0;
    EXPECT_EQ(structure.stopped(), c.stopped) << c.open;
    EXPECT_EQ(values, c.stopped ? tomlio::kMostNested : c.open + 1) << c.open;
    EXPECT_EQ(lexeme.begin, c.stopped ? 4 + tomlio::kMostNested : text.size()) << c.open;
  }
}

}  // namespace
