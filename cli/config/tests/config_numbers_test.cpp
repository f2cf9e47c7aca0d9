/*
 * Checks the text-to-number helpers behind limits and cycle budgets, and the trimming they share.
 * parse_limit trims Unicode white space, then reads a decimal or exponent number with an optional
 * K, M or G suffix in either case and underscores anywhere. A refusal is a two-entry chain: the
 * text as written, then the cause. Non-finite results are returned here and refused later, when
 * decoding.
 */
#include "cli/config/numbers.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace cli::config {
namespace {

// "1_5K" drops its underscore to read 15K, "2g" is 2 × 10^9, and "1e400" overflows to infinity
// rather than failing.
TEST(ParseLimit, AcceptedForms) {
  struct Row {
    const char* text;
    double value;
  };
  const Row rows[] = {
      {"5K", 5000},       {"1.5M", 1500000},   {"2g", 2e9},        {"5_000_000", 5000000}, {" 12k\t", 12000},
      {"1_5K", 15000},    {"5K_", 5000},       {"-5", -5},         {"1e3", 1000},          {"+2.5", 2.5},
      {"800", 800},       {".5k", 500},        {"3.", 3},          {"1E-1", 0.1},          {"\u00a07m\u3000", 7e6},
      {"1e400", INFINITY}, {"-inf", -INFINITY},
  };
  for (const Row& row : rows) {
    auto value = parse_limit(row.text);
    ASSERT_TRUE(value.ok()) << row.text << ": " << value.error().message();
    EXPECT_EQ(*value, row.value) << row.text;
  }
  auto nan = parse_limit("NaN");
  ASSERT_TRUE(nan.ok());
  EXPECT_TRUE(std::isnan(*nan));
}

// A bare suffix leaves nothing to parse, hence the empty-string cause for "K"; a space between
// number and suffix is refused.
TEST(ParseLimit, RefusedFormsKeepTheTextAsWritten) {
  struct Row {
    const char* text;
    const char* cause;
  };
  const Row rows[] = {
      {"", "cannot parse float from empty string"},
      {"K", "cannot parse float from empty string"},
      {"5KB", "invalid float literal"},
      {"5 K", "invalid float literal"},
      {"5KK", "invalid float literal"},
      {"five", "invalid float literal"},
      {"1e", "invalid float literal"},
      {".", "invalid float literal"},
      {"0x10", "invalid float literal"},
  };
  for (const Row& row : rows) {
    auto value = parse_limit(row.text);
    ASSERT_FALSE(value.ok()) << row.text;
    ASSERT_EQ(value.error().chain().size(), 2u);
    EXPECT_EQ(value.error().chain()[0],
              "invalid number \"" + std::string(row.text) + "\" (expected e.g. 500000, 5_000_000, 5K, 1.5M)");
    EXPECT_EQ(value.error().chain()[1], row.cause) << row.text;
  }
  // The quoted text in the message escapes its newline.
  EXPECT_EQ(parse_limit(" 5 K\n").error().chain()[0],
            "invalid number \" 5 K\\n\" (expected e.g. 500000, 5_000_000, 5K, 1.5M)");
}

// parse_u32 takes a plus sign and leading zeros but no minus, space or underscore; parse_i64 tells
// too large from too small, checked one past each end of the 64-bit range.
TEST(ParseIntegers, CausesOfRefusal) {
  EXPECT_EQ(*parse_u32("4294967295"), 4294967295u);
  EXPECT_EQ(*parse_u32("+7"), 7u);
  EXPECT_EQ(*parse_u32("007"), 7u);
  EXPECT_EQ(parse_u32("").error().message(), "cannot parse integer from empty string");
  EXPECT_EQ(parse_u32("-1").error().message(), "invalid digit found in string");
  EXPECT_EQ(parse_u32("+").error().message(), "invalid digit found in string");
  EXPECT_EQ(parse_u32(" 1").error().message(), "invalid digit found in string");
  EXPECT_EQ(parse_u32("4294967296").error().message(), "number too large to fit in target type");

  EXPECT_EQ(*parse_i64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*parse_i64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(parse_i64("9223372036854775808").error().message(), "number too large to fit in target type");
  EXPECT_EQ(parse_i64("-9223372036854775809").error().message(), "number too small to fit in target type");
  EXPECT_EQ(parse_i64("1_000").error().message(), "invalid digit found in string");
}

// Only white space at the ends is cut, including em space and no-break space; a two-byte letter is
// kept whole and inner spaces stay.
TEST(Trim, UnicodeWhiteSpaceOnlyAtTheEnds) {
  EXPECT_EQ(trim("\u2003 a b\u00a0\n"), "a b");
  EXPECT_EQ(trim("\u00e9"), "\u00e9");  // a letter whose bytes start like a space's
  EXPECT_EQ(trim("   "), "");
}

}  // namespace
}  // namespace cli::config
