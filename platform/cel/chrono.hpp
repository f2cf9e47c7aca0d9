// Durations and timestamps: parsing, formatting, range-checked construction
// and the calendar fields that the get* functions read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cel/value.hpp"

namespace cel {

// Durations are a 64-bit count of nanoseconds (about ±292 years).
// Timestamps span 0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999999Z.
inline constexpr int64_t kMinTimestampSeconds = -62135596800;
inline constexpr int64_t kMaxTimestampSeconds = 253402300799;

// A duration or timestamp from a count of nanoseconds, or a range error.
Value duration_from_nanos(__int128 nanos);
Value timestamp_from_nanos(__int128 nanos);
__int128 total_nanos(const Value& duration_or_timestamp);

// "1h30m", "-1.5s", "0", "100ms" ... or an error value.
Value parse_duration(std::string_view text);
// RFC 3339 ("2009-02-13T23:31:30.5Z", "...+01:00") or an error value.
Value parse_timestamp(std::string_view text);

// "1.5s", "-60.001s", "0s".
std::string format_duration(const Value& duration);
// "2009-02-13T23:31:30Z" with as many fraction digits as needed (3, 6 or 9).
std::string format_timestamp(const Value& timestamp);

// The calendar fields of a timestamp.
enum class TimeField : uint8_t {
  kFullYear,
  kMonth,       // 0-based
  kDate,        // day of month, 1-based
  kDayOfMonth,  // 0-based
  kDayOfWeek,   // 0 = Sunday
  kDayOfYear,   // 0-based
  kHours,
  kMinutes,
  kSeconds,
  kMilliseconds,
};

// The field of a timestamp in a time zone: "UTC", a fixed offset ("+05:30",
// "-02:00", "02:00") or a zone name of the system's time zone database
// ("Europe/Paris"). An unknown zone gives an error value.
Value timestamp_field(const Value& timestamp, TimeField field, std::string_view zone);

// The get* functions of a duration: whole hours, minutes, seconds, or the
// millisecond part of the fraction.
Value duration_field(const Value& duration, TimeField field);

}  // namespace cel
