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

}  // namespace
