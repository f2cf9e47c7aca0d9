/*
 * Converts CEL durations and timestamps between nanosecond counts, text and calendar fields. All
 * arithmetic runs on __int128 nanosecond totals, and duration_from_nanos and timestamp_from_nanos
 * are the range checks that the parsers end in. Calendar math counts days from 1970-01-01 using a
 * year that starts in March, so the leap day falls last. floor_div keeps instants before the epoch
 * on the right day. Zones are either fixed offsets parsed from the text or names resolved by
 * reading a TZif file of the system database on every call.
 */
#include "platform/cel/chrono.hpp"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/file/read.hpp"

namespace cel {

namespace {

// A 128-bit type, so seconds times this cannot overflow for any int64 seconds count.
constexpr __int128 kNanosPerSecond = 1000000000;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Moves January and February into the previous year, so a leap day ends the shifted year.
  y -= m <= 2;
  // Floor division by 400 for negative years, so yoe below stays in 0..399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Day of the shifted year with March as 0: for March 1, m=3 gives (153*0+2)/5 + 1 - 1 = 0.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in a 400-year cycle; subtracting 719468 moves day 0 from the
  // cycle start to the epoch.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// Inverse of days_from_civil: the epoch day, z=0, gives year 1970, month 1, day 1.
Civil civil_from_days(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Removes the extra days of the 4-, 100- and 400-year rules before dividing, so the last day of
  // a leap year does not spill into the next year.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the following calendar year.
  return {y + (m <= 2), m, d};
}

// Rounds toward negative infinity, unlike C++ division: floor_div(-1, 86400) is -1, where -1/86400
// is 0.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Needs exactly n ASCII digits at pos. On failure out may hold a partial value; callers treat it
// as unusable.
bool digits(std::string_view s, size_t pos, size_t n, int64_t& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// --- time zones -------------------------------------------------------------

uint32_t be32(const std::string& b, size_t at) {
  // Each byte is cast to uint8_t first, so a char above 0x7F is not sign-extended into the higher
  // bytes.
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

int64_t be64(const std::string& b, size_t at) {
  return static_cast<int64_t>((uint64_t(be32(b, at)) << 32) | be32(b, at + 4));
}

// UTC offset in seconds of a zone of the system database at a given instant.
std::optional<int64_t> zone_offset(std::string_view name, int64_t at) {
  // Only plain zone names: no path tricks reach outside the database.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) {
    // Rejects absolute paths and parent steps before the name is joined to the database directory.
    return std::nullopt;
  }
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '_' || c == '-' || c == '+';
    if (!ok) return std::nullopt;
  }
  // A zone file holds a few kilobytes; the bound keeps a stray entry of the
  // database from being read without end.
  auto read = fileio::read_regular_file("/usr/share/zoneinfo/" + std::string(name), std::size_t{1} << 20);
  // A failed read or an empty result means an unknown zone, not an error.
  if (!read.ok() || !*read) return std::nullopt;
  const std::string& b = **read;
  // A TZif file starts with its magic and a 44-byte header.
  if (b.size() < 44 || b.compare(0, 4, "TZif") != 0) return std::nullopt;

  size_t header = 0;
  int time_size = 4;
  // Size of the data block after the header at h: the transition times, their type indexes, 6-byte
  // type records, zone abbreviation bytes, leap records and the two indicator arrays, each sized
  // from the header counts.
  auto block_size = [&](size_t h, int ts) -> std::optional<size_t> {
    if (h + 44 > b.size()) return std::nullopt;
    size_t isut = be32(b, h + 20), isstd = be32(b, h + 24), leap = be32(b, h + 28),
           timecnt = be32(b, h + 32), typecnt = be32(b, h + 36), charcnt = be32(b, h + 40);
    return timecnt * ts + timecnt + typecnt * 6 + charcnt + leap * (ts + 4) + isstd + isut;
  };
  // A version of '2' or higher follows the 32-bit block with a second header and a block of 64-bit
  // times, so the first block is skipped.
  if (b[4] >= '2') {
    auto v1 = block_size(0, 4);
    if (!v1) return std::nullopt;
    header = 44 + *v1;
    time_size = 8;
  }
  auto size = block_size(header, time_size);
  // Every offset read below lies inside the buffer once this holds.
  if (!size || header + 44 + *size > b.size()) return std::nullopt;
  size_t timecnt = be32(b, header + 32), typecnt = be32(b, header + 36);
  if (typecnt == 0) return std::nullopt;
  size_t times = header + 44;
  size_t indexes = times + timecnt * time_size;
  size_t types = indexes + timecnt;

  size_t type = 0;
  // Keeps the type of the last transition at or before `at`; before the first transition, type 0
  // applies.
  for (size_t i = 0; i < timecnt; ++i) {
    int64_t t = time_size == 8 ? be64(b, times + i * 8)
                               : static_cast<int32_t>(be32(b, times + i * 4));
    if (t > at) break;
    type = uint8_t(b[indexes + i]);
  }
  if (type >= typecnt) return std::nullopt;
  // The first 4 bytes of a type record are its signed UTC offset in seconds.
  return static_cast<int32_t>(be32(b, types + type * 6));
}

// "UTC", "+05:30", "-02:00", "02:00" or a zone name.
std::optional<int64_t> offset_of(std::string_view zone, int64_t at) {
  // An empty zone counts as UTC.
  if (zone.empty() || zone == "UTC" || zone == "Z") return 0;
  size_t p = 0;
  int sign = 1;
  if (zone[0] == '+' || zone[0] == '-') {
    sign = zone[0] == '-' ? -1 : 1;
    p = 1;
  }
  int64_t h = 0, m = 0;
  // Only exactly HH:MM after the optional sign; "+5:30" or "+0530" goes on to the name lookup and
  // fails there.
  if (zone.size() == p + 5 && digits(zone, p, 2, h) && zone[p + 2] == ':' &&
      digits(zone, p + 3, 2, m)) {
    if (h > 23 || m > 59) return std::nullopt;
    return sign * (h * 3600 + m * 60);
  }
  return zone_offset(zone, at);
}

}  // namespace

__int128 total_nanos(const Value& v) {
  // Seconds and nanos are summed; for a negative duration both carry the sign.
  return static_cast<__int128>(v.seconds()) * kNanosPerSecond + v.nanos();
}

Value duration_from_nanos(__int128 nanos) {
  // Bounds the total nanoseconds, not the seconds: durations keep to about ±292 years.
  if (nanos > INT64_MAX || nanos < INT64_MIN) return Value::error("duration out of range");
  __int128 s = nanos / kNanosPerSecond;
  // Division truncates, so the nanos take the total's sign: -1.5s gives -1 second and -500000000
  // nanos.
  return Value::from_duration(static_cast<int64_t>(s),
                              static_cast<int32_t>(nanos - s * kNanosPerSecond));
}

Value timestamp_from_nanos(__int128 nanos) {
  __int128 s = nanos / kNanosPerSecond;
  __int128 n = nanos - s * kNanosPerSecond;
  // Timestamps instead keep nanos in 0..999999999: -1 ns becomes second -1 with 999999999 nanos.
  if (n < 0) {
    n += kNanosPerSecond;
    --s;
  }
  if (s < kMinTimestampSeconds || s > kMaxTimestampSeconds) {
    return Value::error("timestamp out of range");
  }
  return Value::from_timestamp(static_cast<int64_t>(s), static_cast<int32_t>(n));
}

Value parse_duration(std::string_view text) {
  auto bad = [&] { return Value::error("invalid duration '" + std::string(text) + "'"); };
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // A bare zero, signed or not, is the one number allowed without a unit.
  if (s == "0") return Value::from_duration(0, 0);
  if (s.empty()) return bad();
  __int128 total = 0;
  // One past INT64_MAX, so "-9223372036854775808ns" parses; the positive form is rejected later by
  // duration_from_nanos.
  const __int128 limit = static_cast<__int128>(INT64_MAX) + 1;
  while (!s.empty()) {
    __int128 whole = 0, frac = 0, scale = 1;
    size_t i = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      whole = whole * 10 + (s[i] - '0');
      if (whole > limit) return Value::error("duration out of range");
      any = true;
      ++i;
    }
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Fraction digits beyond the twelfth are read but dropped, which keeps frac and scale
        // bounded.
        if (scale < kNanosPerSecond * 1000) {
          frac = frac * 10 + (s[i] - '0');
          scale *= 10;
        }
        any = true;
        ++i;
      }
    }
    // A segment needs digits before or after its point: ".s" and "h" are invalid.
    if (!any) return bad();
    size_t u = i;
    while (u < s.size() && !(s[u] >= '0' && s[u] <= '9') && s[u] != '.') ++u;
    std::string_view unit = s.substr(i, u - i);
    __int128 per;
    if (unit == "h") per = 3600 * kNanosPerSecond;
    else if (unit == "m") per = 60 * kNanosPerSecond;
    else if (unit == "s") per = kNanosPerSecond;
    else if (unit == "ms") per = 1000000;
    else if (unit == "us" || unit == "\u00b5s") per = 1000;
    else if (unit == "ns") per = 1;
    else return bad();
    // "1.5h": whole 1, frac 5, scale 10, per 3600e9 gives 3600e9 + 5*3600e9/10 = 5400e9 ns.
    total += whole * per + frac * per / scale;
    // Checked per segment, so a long run of segments cannot overflow the 128-bit total.
    if (total > limit) return Value::error("duration out of range");
    s.remove_prefix(u);
  }
  return duration_from_nanos(negative ? -total : total);
}

std::string format_duration(const Value& d) {
  __int128 n = total_nanos(d);
  std::string out;
  if (n < 0) {
    out += '-';
    n = -n;
  }
  // Works on the magnitude, so the fraction has no sign of its own.
  auto secs = static_cast<int64_t>(n / kNanosPerSecond);
  auto frac = static_cast<int64_t>(n % kNanosPerSecond);
  out += std::to_string(secs);
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // Zero-pads to 9 digits, then drops whole groups of three zeros: 250000 ns becomes
    // "000250000", then "000250", giving "0.000250s".
    f.insert(0, 9 - f.size(), '0');
    while (f.size() > 3 && f.compare(f.size() - 3, 3, "000") == 0) f.resize(f.size() - 3);
    out += '.' + f;
  }
  out += 's';
  return out;
}

Value parse_timestamp(std::string_view s) {
  auto bad = [&] { return Value::error("invalid timestamp '" + std::string(s) + "'"); };
  int64_t y, mo, d, h, mi, se;
  // digits checks its own bounds, so the length test after it guards the single characters read up
  // to offset 19.
  if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) ||
      s[7] != '-' || !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') ||
      !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
      !digits(s, 17, 2, se)) {
    return bad();
  }
  // Day 31 is accepted for any month and second 60 for a leap second; both roll over into the next
  // month or minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return bad();
  size_t p = 19;
  int64_t nanos = 0;
  if (p < s.size() && s[p] == '.') {
    ++p;
    int n = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      // Only the first nine fraction digits count; later ones are read and dropped.
      if (n < 9) {
        nanos = nanos * 10 + (s[p] - '0');
        ++n;
      }
      ++p;
    }
    if (n == 0) return bad();
    // Scales the digits read to nanoseconds: ".5" gives 500000000.
    for (; n < 9; ++n) nanos *= 10;
  }
  int64_t offset = 0;
  if (p < s.size() && (s[p] == 'Z' || s[p] == 'z')) {
    ++p;
  } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    int64_t oh, om;
    if (!digits(s, p + 1, 2, oh) || p + 3 >= s.size() || s[p + 3] != ':' ||
        !digits(s, p + 4, 2, om)) {
      return bad();
    }
    // The offset is subtracted below, turning local time into UTC: "10:00+01:00" is 09:00Z.
    offset = (s[p] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    p += 6;
  } else {
    return bad();
  }
  if (p != s.size()) return bad();
  // Year 0 has no day count in the supported range.
  if (y < 1) return Value::error("timestamp out of range");
  int64_t secs = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offset;
  return timestamp_from_nanos(static_cast<__int128>(secs) * kNanosPerSecond + nanos);
}

std::string format_timestamp(const Value& t) {
  int64_t s = t.seconds();
  // Floor division keeps rem in 0..86399 for instants before the epoch.
  int64_t days = floor_div(s, 86400);
  int64_t rem = s - days * 86400;
  Civil c = civil_from_days(days);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02lld:%02lld:%02lld",
                static_cast<long long>(c.year), c.month, c.day,
                static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                static_cast<long long>(rem % 60));
  std::string out = buf;
  if (t.nanos() != 0) {
    std::string f = std::to_string(t.nanos());
    f.insert(0, 9 - f.size(), '0');
    while (f.size() > 3 && f.compare(f.size() - 3, 3, "000") == 0) f.resize(f.size() - 3);
    out += '.' + f;
  }
  out += 'Z';
  return out;
}

Value timestamp_field(const Value& t, TimeField field, std::string_view zone) {
  // The offset at the UTC instant selects the transition, and the fields are then read from local
  // time.
  auto offset = offset_of(zone, t.seconds());
  if (!offset) return Value::error("unknown time zone '" + std::string(zone) + "'");
  int64_t local = t.seconds() + *offset;
  int64_t days = floor_div(local, 86400);
  int64_t rem = local - days * 86400;
  Civil c = civil_from_days(days);
  switch (field) {
    case TimeField::kFullYear: return Value::from_int(c.year);
    case TimeField::kMonth: return Value::from_int(c.month - 1);
    case TimeField::kDate: return Value::from_int(c.day);
    case TimeField::kDayOfMonth: return Value::from_int(c.day - 1);
    // A non-negative remainder of (days + 4) modulo 7: the epoch day gives 4, a Thursday, as 0 is
    // Sunday.
    case TimeField::kDayOfWeek: return Value::from_int(floor_div(days + 4, 7) * -7 + days + 4);
    // Days since January 1 of the local year, so January 1 gives 0.
    case TimeField::kDayOfYear: return Value::from_int(days - days_from_civil(c.year, 1, 1));
    case TimeField::kHours: return Value::from_int(rem / 3600);
    case TimeField::kMinutes: return Value::from_int(rem / 60 % 60);
    case TimeField::kSeconds: return Value::from_int(rem % 60);
    // Only the fraction: it does not depend on the zone and ignores whole seconds.
    case TimeField::kMilliseconds: return Value::from_int(t.nanos() / 1000000);
  }
  return Value::error("unknown time field");
}

Value duration_field(const Value& d, TimeField field) {
  __int128 n = total_nanos(d);
  switch (field) {
    // Truncating division, so -90 minutes gives -1 hour.
    case TimeField::kHours: return Value::from_int(static_cast<int64_t>(n / (3600 * kNanosPerSecond)));
    case TimeField::kMinutes: return Value::from_int(static_cast<int64_t>(n / (60 * kNanosPerSecond)));
    case TimeField::kSeconds: return Value::from_int(static_cast<int64_t>(n / kNanosPerSecond));
    // The millisecond part of the nanos alone, signed like the duration.
    case TimeField::kMilliseconds: return Value::from_int(d.nanos() / 1000000);
    default: return Value::error("no such overload for duration");
  }
}

}  // namespace cel
