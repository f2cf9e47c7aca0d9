#include "plugins/walker/ignore_file.hpp"

#include "platform/glob/pattern.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using plugins::walker::IgnoreRules;
using plugins::walker::Verdict;

struct Case {
  const char* rules;
  const char* path;  // relative to the file's directory
  bool is_dir;
  Verdict expected;
};

std::string_view name_of(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// What the rules say of `path`, read as the walk reads it: the folders one
// by one from the rules' own, then the name.
Verdict walked(const IgnoreRules& rules, std::string_view path, bool is_dir) {
  IgnoreRules::Position at = rules.start();
  std::string_view name = path;
  for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/')) {
    at = rules.below(at, name.substr(0, slash));
    name.remove_prefix(slash + 1);
  }
  return rules.check(rules.anchored() ? &at : nullptr, path, name, is_dir);
}

TEST(IgnoreRules, ReadsLinesTheWayGitDoes) {
  const Verdict I = Verdict::ignore, K = Verdict::keep, N = Verdict::none;
  const Case cases[] = {
      // unanchored patterns match the name at any depth, anchored ones the path
      {"*.log\n", "a/b/x.log", false, I},
      {"b/x.log\n", "a/b/x.log", false, N},
      {"a/b/x.log\n", "a/b/x.log", false, I},
      {"/x.log\n", "x.log", false, I},
      {"/x.log\n", "a/x.log", false, N},
      {"**/x.log\n", "a/b/x.log", false, I},
      // directory-only patterns
      {"build/\n", "a/build", true, I},
      {"build/\n", "a/build", false, N},
      {"a/build/\n", "a/build", true, I},
      // negation and the last match winning
      {"*.log\n!keep.log\n", "keep.log", false, K},
      {"!keep.log\n*.log\n", "keep.log", false, I},
      {"!*.log\n", "x.log", false, K},
      // comments, blanks and escapes
      {"# x.log\n\nx.log\n", "x.log", false, I},
      {"#x.log\n", "#x.log", false, N},
      {"\\#x.log\n", "#x.log", false, I},
      {"\\!x\n", "!x", false, I},
      // line ends: CRLF, trailing spaces dropped unless escaped, tabs kept
      {"x.log\r\n", "x.log", false, I},
      {"x.log   \n", "x.log", false, I},
      {"x\\ \n", "x ", false, I},
      {"x\\ \n", "x", false, N},
      {"x\t\n", "x", false, N},
      {"\xEF\xBB\xBFx.log\n", "x.log", false, I},
      {"x.log", "x.log", false, I},  // no final newline
      // empty patterns and patterns that do not compile never match, the
      // lines after them still count
      {"/\n!\nx\n", "x", false, I},
      {"a[b\nab\n", "ab", false, I},
      {"a[b\n", "a[b", false, N},
      {"ab\\\n", "ab\\", false, N},
      // a ** run crosses "/" where git reads it as leading: at the start of a
      // component or right after the text before the first wildcard
      {"d/xa/b\n!d/*a**\n", "d/xa/b", false, I},
      {"d/xa/b\n!d/xa**\n", "d/xa/b", false, K},
      {"/d/x**/a\n", "d/xy/z/a", false, I},
      {"/d/?x**/a\n", "d/yxz/w/a", false, N},
      // case matters
      {"*.LOG\n", "x.log", false, N},
      // "**/" before a name: the name at every depth, as the name alone
      {"**/x.log\n", "x.log", false, I},
      {"**/x.log\n", "a/b/x.log", false, I},
      {"/**/b\n", "a/b", true, I},
      {"**/b/\n", "a/b", false, N},
      {"**/a/b\n", "x/a/b", false, I},
      {"**/a/b\n", "x/b", false, N},
      // rules of names and anchored rules keep their order
      {"a/x\n!x\n", "a/x", false, K},
      {"!x\na/x\n", "a/x", false, I},
      {"a/**\n!*.py\n", "a/b/c.py", false, K},
      {"!*.py\na/**\n", "a/b/c.py", false, I},
  };
  // A few rules are matched one by one, many through the automata: each
  // case is read both ways, the second with rules after its own that match
  // nothing (names and plain anchored paths).
  std::string fillers;
  for (int i = 0; i < 40; ++i) fillers += "zz-filler-" + std::to_string(i) + "\n/zz/anchored-" + std::to_string(i) + "\n";
  for (const Case& c : cases) {
    for (const bool many : {false, true}) {
      const std::string text = many ? std::string(c.rules) + "\n" + fillers : std::string(c.rules);
      const auto rules = IgnoreRules::parse(text);
      EXPECT_EQ(rules.check(c.path, name_of(c.path), c.is_dir), c.expected)
          << "rules '" << c.rules << "' path '" << c.path << "' many " << many;
      EXPECT_EQ(walked(rules, c.path, c.is_dir), c.expected)
          << "rules '" << c.rules << "' path '" << c.path << "' many " << many;
    }
  }
}

// A file of more rules than one tier holds (the last rules are read first,
// those before them in tiers of their own): the last matching rule still
// decides, wherever the two lie.
TEST(IgnoreRules, TheLastRuleDecidesAcrossTiers) {
  std::string text = "!a*\n/d/x\nkeep.log\n";
  for (int i = 0; i < 20000; ++i) text += "filler" + std::to_string(i) + "\n";
  text += "a1\n!d/*\n*.log\n";
  const auto rules = IgnoreRules::parse(text);
  EXPECT_EQ(rules.size(), 20006u);
  const struct {
    const char* path;
    Verdict expected;
  } cases[] = {
      {"a1", Verdict::ignore},           // a rule near the end
      {"a2", Verdict::keep},             // the first rule
      {"d/x", Verdict::keep},            // anchored: the last rule but one over the second
      {"keep.log", Verdict::ignore},     // the last rule over the third
      {"filler10000", Verdict::ignore},  // a rule in the middle
      {"filler7", Verdict::ignore},      // a rule near the start
      {"other", Verdict::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rules.check(c.path, name_of(c.path), false), c.expected) << c.path;
    EXPECT_EQ(walked(rules, c.path, false), c.expected) << c.path;
  }
}

// Rules that lead the names and paths read to more states than the
// automata keep (runs of `?`, `*` and classes over names of two letters),
// and rules longer than the automata hold: what the file says of each path,
// read whole or folder by folder, is what its rules say one by one, the
// last that matches deciding.
TEST(IgnoreRules, RulesOfManyStatesAndLongRulesDecideAsEachRuleAlone) {
  struct OneRule {
    globs::Pattern pattern;
    bool negated, dir_only, anchored;
  };
  std::mt19937 rng(77);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  static const char* kTokens[] = {"?", "*", "[ab]", "[!a]", "a", "b", "??", "*[!b]*", "[[:alpha:]]"};
  std::string text;
  std::vector<OneRule> one_by_one;
  for (int i = 0; i < 3000; ++i) {
    std::string body;
    for (size_t k = 0, n = 2 + pick(6); k < n; ++k) body += kTokens[pick(std::size(kTokens))];
    if (i % 400 == 7) body += std::string(globs::RankedSet::kLongPattern, '*') + "a";
    if (i % 400 == 9) body = "[" + std::string(globs::RankedSet::kLongPattern, 'b') + "]" + body;
    const bool anchored = pick(3) == 0;
    if (anchored) body = (pick(2) ? "/" : "") + body + "/" + kTokens[pick(std::size(kTokens))];
    const bool negated = pick(4) == 0, dir_only = pick(5) == 0;
    text += (negated ? "!" : "") + body + (dir_only ? "/" : "") + "\n";
    if (body.starts_with('/')) body.erase(0, 1);
    auto pattern = globs::Pattern::compile(body, globs::Flavor::gitignore);
    ASSERT_TRUE(pattern.ok()) << body;
    one_by_one.push_back({std::move(pattern).value(), negated, dir_only, anchored});
  }
  const auto rules = IgnoreRules::parse(text);
  ASSERT_EQ(rules.size(), one_by_one.size());
  for (int k = 0; k < 1500; ++k) {
    std::string path;
    for (size_t part = 0, parts = 1 + pick(3); part < parts; ++part) {
      if (part) path += '/';
      for (size_t c = 0, n = 1 + pick(12); c < n; ++c) path += "ab"[pick(2)];
    }
    const bool is_dir = pick(3) == 0;
    const std::string_view name = name_of(path);
    Verdict expected = Verdict::none;
    for (auto it = one_by_one.rbegin(); it != one_by_one.rend(); ++it) {
      if ((is_dir || !it->dir_only) && it->pattern.matches(it->anchored ? std::string_view(path) : name)) {
        expected = it->negated ? Verdict::keep : Verdict::ignore;
        break;
      }
    }
    ASSERT_EQ(rules.check(path, name, is_dir), expected) << path;
    ASSERT_EQ(walked(rules, path, is_dir), expected) << path;
  }
}

TEST(IgnoreRules, SkipsWhatIsNoRule) {
  EXPECT_TRUE(IgnoreRules::parse("").empty());
  EXPECT_TRUE(IgnoreRules::parse("# only\n\n   \n/\n").empty());
  EXPECT_EQ(IgnoreRules::parse("a\n!b\nc/\n").size(), 3u);
}

// A file whose rules all need a byte the name lacks is passed over unread;
// any other is read, and a name a rule matches is never passed over.
TEST(IgnoreRules, PassesOverOnlyNamesNoRuleCanMatch) {
  using plugins::walker::NameBytes;
  const struct {
    const char* rules;
    const char* name;
    bool passed_over;
  } cases[] = {
      {"*a*a*a*b7_12\n*a*b7_13\n", "m12.py", true},
      {"*a*a*a*b7_12\n*a*b7_13\n", "ab7_13", false},
      {"*a*a*a*b7_12\n*a*b7_13\n", "b7_1a", false},  // holds every byte, though no rule matches
      {"*.py\nx.c\n", "Makefile", true},
      {"*.py\nx.c\n", "a.c", false},              // the bytes both rules need
      {"*.py\n!*\n", "Makefile", false},          // a rule needing no byte
      {"[ab]x\n", "q", false},                    // a class needs no one byte
      {"q[ab]x\n", "x", true},                    // but what comes before it does
      {"\\#c\n", "c", true},                      // an escaped character is needed
      {"a\\*b\n", "ab", true},
      {"a\\*b\n", "a*b", false},
      {"x.py\n/anchored\n", "q", false},          // a rule read over the path
      {"x.py\nsub/y.py\n", "q", false},
      {"\xc3\xa9.py\n", "e.py", true},
      {"\xc3\xa9.py\n", "\xc3\xa9.py", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IgnoreRules::parse(c.rules).passes_over(NameBytes(c.name)), c.passed_over) << c.rules << c.name;
  }

  // Random rules and names of a few letters: a name any rule matches, kept
  // or left out, is read.
  std::mt19937 rng(11);
  const char* parts[] = {"a", "b", "c", "*", "?", "[ab]", "[!c]", "\\a", "\\*", "a*", "**/", "!"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int line = 0, lines = 1 + static_cast<int>(rng() % 3); line < lines; ++line) {
      for (int part = 0, count = 1 + static_cast<int>(rng() % 4); part < count; ++part) text += parts[rng() % 12];
      text += "\n";
    }
    const IgnoreRules rules = IgnoreRules::parse(text);
    for (int n = 0; n < 10; ++n) {
      std::string name;
      for (int i = 0, length = 1 + static_cast<int>(rng() % 4); i < length; ++i) name += "abc*"[rng() % 4];
      if (rules.check(name, name, false) != Verdict::none) {
        ASSERT_FALSE(rules.passes_over(NameBytes(name))) << text << name;
      }
    }
  }
}

}  // namespace
