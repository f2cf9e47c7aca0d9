#include "platform/glob/glob_set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GlobSet, MatchesWhenAnyPatternMatches) {
  const std::vector<std::string> patterns = {"src/gen/**", "*.pb.rs"};
  auto set = globs::GlobSet::compile(patterns);
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(set->size(), 2u);
  EXPECT_TRUE(set->matches("src/gen/a.rs"));
  EXPECT_TRUE(set->matches("proto/x.pb.rs"));
  EXPECT_FALSE(set->matches("src/main.rs"));
}

TEST(GlobSet, EmptySetMatchesNothing) {
  auto set = globs::GlobSet::compile({});
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->empty());
  EXPECT_FALSE(set->matches(""));
  EXPECT_FALSE(set->matches("a"));
}

TEST(GlobSet, FirstBadPatternFailsWithItsTextAsContext) {
  const std::vector<std::string> patterns = {"ok/**", "[unclosed", "{also bad"};
  auto set = globs::GlobSet::compile(patterns);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().chain().front(), "invalid glob: [unclosed");
  EXPECT_EQ(set.error().message(), "invalid glob: [unclosed: unclosed character class '[' at offset 0");
}

// A pattern may be thousands of characters long: its error shows it cut at
// a character boundary, with its control characters escaped, and so does a
// long class name in the matcher's own message.
TEST(GlobSet, LongPatternsAreShownCut) {
  const std::string run(4'000, 'a');
  struct Case {
    std::string pattern;
    std::string context;
  };
  const Case cases[] = {
      {"{" + run, "invalid glob: {" + run.substr(0, 78) + "…"},
      // 79 bytes kept would split the second "é": one whole one stays.
      {std::string(76, 'b') + "\xC3\xA9\xC3\xA9\xC3\xA9[" + run, "invalid glob: " + std::string(76, 'b') + "\xC3\xA9…"},
      {"a\nb[", "invalid glob: a\\nb["},
      {std::string(80, 'c') + "[", "invalid glob: " + std::string(79, 'c') + "…"},
      {std::string(79, 'c') + "[", "invalid glob: " + std::string(79, 'c') + "["},
  };
  for (const Case& c : cases) {
    auto set = globs::GlobSet::compile(std::vector<std::string>{c.pattern});
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().chain().front(), c.context);
    EXPECT_LT(set.error().message().size(), 200u);
  }
  auto set = globs::GlobSet::compile(std::vector<std::string>{"[[:" + run + ":]]"});
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().chain().back(), "unknown character class '[:" + run.substr(0, 39) + "…:]' at offset 1");
}

}  // namespace
