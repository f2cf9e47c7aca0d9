#include "plugins/walker/ignore_file.hpp"

#include <gtest/gtest.h>

#include <string>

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
  };
  for (const Case& c : cases) {
    const auto rules = IgnoreRules::parse(c.rules);
    EXPECT_EQ(rules.check(c.path, name_of(c.path), c.is_dir), c.expected)
        << "rules '" << c.rules << "' path '" << c.path << "'";
  }
}

TEST(IgnoreRules, SkipsWhatIsNoRule) {
  EXPECT_TRUE(IgnoreRules::parse("").empty());
  EXPECT_TRUE(IgnoreRules::parse("# only\n\n   \n/\n").empty());
  EXPECT_EQ(IgnoreRules::parse("a\n!b\nc/\n").size(), 3u);
}

}  // namespace
