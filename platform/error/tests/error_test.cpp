/*
 * Tests error::Result: context() puts each added message before the one it wraps, joined by ": ",
 * while cause() keeps the innermost text; a value passes context() untouched; and void and
 * move-only results work too.
 */
#include "platform/error/error.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

error::Result<int> parse(bool good) {
  if (!good) return error::Error("invalid digit found in string");
  return 7;
}

TEST(Error, ContextComesFirstInTheChain) {
  auto r = parse(false).context("reading limits").context("configuration error");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "configuration error: reading limits: invalid digit found in string");
  EXPECT_EQ(r.error().cause(), "invalid digit found in string");
  // The chain holds the original error and the two contexts.
  EXPECT_EQ(r.error().chain().size(), 3u);
}

TEST(Error, ValuesPassThroughContext) {
  auto r = parse(true).context("ignored");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 7);
}

TEST(Error, VoidAndMoveOnlyResults) {
  error::Result<void> fine;
  EXPECT_TRUE(fine.ok());
  error::Result<void> bad = error::Error("boom");
  EXPECT_EQ(std::move(bad).context("step").error().message(), "step: boom");

  error::Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
  // value() on a moved result hands over the owned pointer.
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 3);
}

}  // namespace
