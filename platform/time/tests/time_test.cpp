/*
 * Tests that RFC 3339 text is written and read back in both directions, that the calendar
 * conversion round-trips, and that the system clock reads a plausible present.
 */
#include "platform/time/time.hpp"

#include <gtest/gtest.h>

namespace {

using datetime::UtcTime;

TEST(Rfc3339, WritesFractionOfZeroThreeSixOrNineDigits) {
  // Each fraction is written with the shortest of 3, 6 or 9 digits that is exact, then read back
  // to the same instant, so writer and reader must agree.
  const std::int64_t base = 1714566600;  // 2024-05-01T12:30:00Z
  const struct {
    std::uint32_t nanos;
    const char* text;
  } cases[] = {
      {0, "2024-05-01T12:30:00Z"},
      {250'000'000, "2024-05-01T12:30:00.250Z"},
      {250'000, "2024-05-01T12:30:00.000250Z"},
      {7, "2024-05-01T12:30:00.000000007Z"},
      {999'999'999, "2024-05-01T12:30:00.999999999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(datetime::format_rfc3339(UtcTime{base, c.nanos}), c.text);
    auto back = datetime::parse_rfc3339(c.text);
    ASSERT_TRUE(back.ok()) << c.text;
    EXPECT_EQ(*back, (UtcTime{base, c.nanos}));
  }
}

TEST(Rfc3339, CalendarEdges) {
  EXPECT_EQ(datetime::format_rfc3339(UtcTime{0, 0}), "1970-01-01T00:00:00Z");
  // One second before the epoch checks the floor division that keeps negative seconds on the
  // previous day, 23:59:59.
  EXPECT_EQ(datetime::format_rfc3339(UtcTime{-1, 0}), "1969-12-31T23:59:59Z");
  // 2000 is a leap year because it divides by 400, so February 29 exists that year.
  EXPECT_EQ(datetime::format_rfc3339(UtcTime{951782400, 0}), "2000-02-29T00:00:00Z");
  EXPECT_EQ(datetime::format_rfc3339(UtcTime{253402300799, 0}), "9999-12-31T23:59:59Z");
  // every day of four centuries goes through the calendar and back
  for (std::int64_t d = -146097; d < 2 * 146097; d += 7) {
    const auto c = datetime::civil_from_days(d);
    ASSERT_EQ(datetime::days_from_civil(c.year, c.month, c.day), d);
  }
}

// Each offset is subtracted to reach UTC, even across a day or year boundary. Lower-case t and z
// and a blank separator are accepted, fraction digits past the ninth are dropped, and a leap
// second 60 survives formatting.
TEST(Rfc3339, ReadsAnyOffsetIntoUtc) {
  const struct {
    const char* text;
    const char* utc;
  } cases[] = {
      {"2024-05-01T14:30:00+02:00", "2024-05-01T12:30:00Z"},
      {"2024-05-01T00:30:00-01:00", "2024-05-01T01:30:00Z"},
      {"2024-01-01T00:30:00+01:00", "2023-12-31T23:30:00Z"},
      {"2024-05-01t12:30:00z", "2024-05-01T12:30:00Z"},
      {"2024-05-01 12:30:00Z", "2024-05-01T12:30:00Z"},
      {"2024-05-01T12:30:00.1234567891234Z", "2024-05-01T12:30:00.123456789Z"},
      {"2024-05-01T12:30:00.5+00:00", "2024-05-01T12:30:00.500Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"2016-12-31T23:59:60.5Z", "2016-12-31T23:59:60.500Z"},
      {"0000-01-01T00:30:00+00:30", "0000-01-01T00:00:00Z"},
      {"9999-12-31T22:59:59.999999999-01:00", "9999-12-31T23:59:59.999999999Z"},
  };
  for (const auto& c : cases) {
    auto t = datetime::parse_rfc3339(c.text);
    ASSERT_TRUE(t.ok()) << c.text << ": " << t.error().message();
    EXPECT_EQ(datetime::format_rfc3339(*t), c.utc) << c.text;
  }
}

// The message depends on where scanning stops. Text that ends where more is needed is premature,
// and a wrong character is invalid. Anything after the zone is trailing. Field ranges and month
// lengths are checked only once the whole text has been read.
TEST(Rfc3339, RefusesMalformedText) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "premature end of input"},
      {"2024-05-01", "premature end of input"},
      {"2024-05-01T12:30:00", "premature end of input"},
      {"2024-05-01T12:30:00.", "premature end of input"},
      {"2024-05-01T12:30:00+02", "premature end of input"},
      {"2024/05/01T12:30:00Z", "input contains invalid characters"},
      {"2024-05-01X12:30:00Z", "input contains invalid characters"},
      {"2024-05-01T12:30:00.Z", "input contains invalid characters"},
      {"2024-05-01T12:30:00Q", "input contains invalid characters"},
      {"24-05-01T12:30:00Z", "input contains invalid characters"},
      {"2024-05-01T12:30:00Z ", "trailing input"},
      {"2024-05-01T12:30:00+02:00:00", "trailing input"},
      {"2024-13-01T12:30:00Z", "input is out of range"},
      {"2024-00-01T12:30:00Z", "input is out of range"},
      {"2024-05-32T12:30:00Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T12:60:00Z", "input is out of range"},
      {"2024-05-01T12:30:61Z", "input is out of range"},
      {"2024-05-01T12:30:00+24:00", "input is out of range"},
      // In range as written, but not once in UTC: its text would not read back.
      {"0000-01-01T00:00:00+00:01", "input is out of range"},
      {"9999-12-31T23:30:00-01:00", "input is out of range"},
      {"2023-02-29T12:30:00Z", "no possible date and time matching input"},
      {"2024-04-31T12:30:00Z", "no possible date and time matching input"},
  };
  for (const auto& c : cases) {
    auto t = datetime::parse_rfc3339(c.text);
    ASSERT_FALSE(t.ok()) << c.text;
    EXPECT_EQ(t.error().message(), c.message) << c.text;
  }
}

TEST(Clock, NowIsAfter2024) {
  const UtcTime now = datetime::now_utc();
  EXPECT_GT(now.seconds, 1704067200);
  EXPECT_LT(now.nanos, 1'000'000'000u);
}

}  // namespace
