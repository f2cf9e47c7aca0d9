// Dates and times: the system clock as UTC with nanoseconds, RFC 3339 text
// in both directions, and the local time of day for log stamps. The
// calendar is the proleptic Gregorian one; there is no time-zone database:
// the local offset comes from the C library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace datetime {

// An instant: seconds since 1970-01-01T00:00:00Z and nanoseconds into the
// second. `nanos` is below 1e9, except during a leap second (23:59:60),
// which is held as the second before it with 1e9 added to `nanos`.
struct UtcTime {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;

  friend auto operator<=>(const UtcTime&, const UtcTime&) = default;
};

// A calendar date and time of day, without an offset.
struct CivilTime {
  std::int64_t year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..60
  std::uint32_t nanos = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, int month, int day);
CivilTime civil_from_days(std::int64_t days);

// The calendar form of an instant in UTC.
CivilTime to_civil(UtcTime t);

// The system clock now.
UtcTime now_utc();

// RFC 3339 in UTC: "2024-05-01T12:30:00Z", with a fraction of 3 digits
// when the nanoseconds are whole milliseconds, 6 when whole microseconds, 9
// otherwise, and none when they are 0. Years outside 0000..9999 are written
// with as many digits as they need (and a leading "-" before year 0).
std::string format_rfc3339(UtcTime t);
void append_rfc3339(std::string& out, UtcTime t);

// Reads an RFC 3339 date and time with any offset ("Z" or "+hh:mm") and
// returns the instant in UTC. Accepted beyond the strict form: "t" or a
// blank between date and time, "z" for "Z", any number of fraction digits
// (beyond nine they are cut off), and a leap second 60. The failures are
// "premature end of input", "input contains invalid characters",
// "trailing input", "input is out of range" (a field outside its range)
// and "no possible date and time matching input" (such as February 30).
error::Result<UtcTime> parse_rfc3339(std::string_view text);

// The local date and time of an instant, with the offset from UTC in force
// at that instant (for time stamps shown to the user).
struct LocalTime {
  CivilTime civil;
  std::int32_t utc_offset_seconds = 0;
};
LocalTime to_local(UtcTime t);

}  // namespace datetime
