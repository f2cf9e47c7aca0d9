/*
 * Converts between seconds since 1970 and proleptic Gregorian dates, and between instants and RFC
 * 3339 text. days_from_civil and civil_from_days do the calendar arithmetic in 400-year cycles.
 * to_civil splits the seconds into a day and a time of day for append_rfc3339. parse_rfc3339 scans
 * with Scanner, checks ranges and goes back through days_from_civil. A leap second travels as the
 * second before it with 1e9 added to nanos.
 */
#include "platform/time/time.hpp"

#include <chrono>
#include <ctime>

namespace datetime {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds toward negative infinity where C++ division truncates. floor_div(-1, 86400) is -1, not 0,
// so an instant before 1970 lands on the day before.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Writes value in decimal, padded with zeros to width but never cut: 7 at width 2 gives 07, and
// 12345 at width 4 gives 12345. The do-while writes a 0 for zero.
void append_digits(std::string& out, std::uint64_t value, int width) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

// A cursor over the text being parsed; every failure is one of the fixed
// messages of the date-time reader.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  void advance() { ++i_; }

  // Exactly `n` digits.
  const char* digits(int n, std::int64_t& value) {
    // Each call returns nullptr on success and one of the fixed messages on failure. parse_rfc3339
    // chains the calls with || and keeps the first failure.
    value = 0;
    for (int k = 0; k < n; ++k) {
      if (at_end()) return kPremature;
      const char c = s_[i_];
      if (c < '0' || c > '9') return kInvalid;
      value = value * 10 + (c - '0');
      ++i_;
    }
    return nullptr;
  }

  const char* literal(char expected) {
    if (at_end()) return kPremature;
    if (s_[i_] != expected) return kInvalid;
    ++i_;
    return nullptr;
  }

  static constexpr const char* kPremature = "premature end of input";
  static constexpr const char* kInvalid = "input contains invalid characters";

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kImpossible = "no possible date and time matching input";
constexpr const char* kTrailing = "trailing input";

}  // namespace

std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Counts years from March so the leap day falls last: January and February belong to the year
  // before. era is the 400-year cycle of 146097 days, and doy is the day within the March-based
  // year (March 1 gives 0, April 1 gives 31). 719468 is the number of days from 0000-03-01 to
  // 1970-01-01, so 1970-01-01 gives 0.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilTime civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Undoes days_from_civil. The corrections for every 4th, 100th and 400th year give the year
  // within the era. mp is the month counted from March, 0 for March and 10 for January.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilTime c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2);
  return c;
}

CivilTime to_civil(UtcTime t) {
  // For -1 seconds this gives day -1 and 86399 seconds, which is 23:59:59 on 1969-12-31.
  const std::int64_t days = floor_div(t.seconds, kSecondsPerDay);
  const std::int64_t secs = t.seconds - days * kSecondsPerDay;
  CivilTime c = civil_from_days(days);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  c.nanos = t.nanos;
  if (c.nanos >= 1'000'000'000u) {  // a leap second
    c.second += 1;
    c.nanos -= 1'000'000'000u;
  }
  return c;
}

UtcTime now_utc() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  UtcTime t;
  // Floor division keeps nanos in 0..999999999 even for a clock set before 1970.
  t.seconds = floor_div(ns, 1'000'000'000);
  t.nanos = static_cast<std::uint32_t>(ns - t.seconds * 1'000'000'000);
  return t;
}

void append_rfc3339(std::string& out, UtcTime t) {
  const CivilTime c = to_civil(t);
  if (c.year < 0) out.push_back('-');
  append_digits(out, static_cast<std::uint64_t>(c.year < 0 ? -c.year : c.year), 4);
  out.push_back('-');
  append_digits(out, c.month, 2);
  out.push_back('-');
  append_digits(out, c.day, 2);
  out.push_back('T');
  append_digits(out, c.hour, 2);
  out.push_back(':');
  append_digits(out, c.minute, 2);
  out.push_back(':');
  append_digits(out, c.second, 2);
  if (c.nanos != 0) {
    out.push_back('.');
    // 250000 nanos are not whole milliseconds but are whole microseconds, so they are written as
    // 250 padded to six digits: .000250.
    if (c.nanos % 1'000'000 == 0) append_digits(out, c.nanos / 1'000'000, 3);
    else if (c.nanos % 1'000 == 0) append_digits(out, c.nanos / 1'000, 6);
    else append_digits(out, c.nanos, 9);
  }
  out.push_back('Z');
}

std::string format_rfc3339(UtcTime t) {
  std::string out;
  out.reserve(32);
  append_rfc3339(out, t);
  return out;
}

error::Result<UtcTime> parse_rfc3339(std::string_view text) {
  Scanner sc(text);
  std::int64_t year, month, day, hour, minute, second;
  const char* err = nullptr;
  auto fail = [](const char* message) { return error::Result<UtcTime>(error::Error(message)); };

  if ((err = sc.digits(4, year)) || (err = sc.literal('-')) || (err = sc.digits(2, month)) ||
      (err = sc.literal('-')) || (err = sc.digits(2, day)))
    return fail(err);
  if (sc.at_end()) return fail(Scanner::kPremature);
  if (sc.peek() != 'T' && sc.peek() != 't' && sc.peek() != ' ') return fail(Scanner::kInvalid);
  sc.advance();
  if ((err = sc.digits(2, hour)) || (err = sc.literal(':')) || (err = sc.digits(2, minute)) ||
      (err = sc.literal(':')) || (err = sc.digits(2, second)))
    return fail(err);

  std::uint32_t nanos = 0;
  if (!sc.at_end() && sc.peek() == '.') {
    sc.advance();
    int count = 0;
    while (!sc.at_end() && sc.peek() >= '0' && sc.peek() <= '9') {
      // Digits past the ninth are read and dropped. The loop below scales the rest, so .5 becomes
      // 5 × 10^8 = 500000000 nanos.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(sc.peek() - '0');
      ++count;
      sc.advance();
    }
    if (count == 0) return fail(sc.at_end() ? Scanner::kPremature : Scanner::kInvalid);
    for (; count < 9; ++count) nanos *= 10;
  }

  std::int64_t offset = 0;
  if (sc.at_end()) return fail(Scanner::kPremature);
  const char sign = sc.peek();
  sc.advance();
  if (sign == '+' || sign == '-') {
    std::int64_t oh, om;
    if ((err = sc.digits(2, oh)) || (err = sc.literal(':')) || (err = sc.digits(2, om))) return fail(err);
    if (oh > 23 || om > 59) return fail(kOutOfRange);
    // The offset leads from UTC to the written time, so it is subtracted below: 14:30+02:00 gives
    // 12:30Z.
    offset = (oh * 3600 + om * 60) * (sign == '-' ? -1 : 1);
  } else if (sign != 'Z' && sign != 'z') {
    return fail(Scanner::kInvalid);
  }
  if (!sc.at_end()) return fail(kTrailing);

  // Ranges are checked only after the whole text has been scanned, so a syntax error wins over a
  // field out of range. Second 60 passes at any time of day.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return fail(kOutOfRange);
  if (day > days_in_month(year, static_cast<int>(month))) return fail(kImpossible);

  if (second == 60) {  // a leap second: the second before, plus one second of nanos
    second = 59;
    nanos += 1'000'000'000u;
  }
  UtcTime t;
  t.seconds = days_from_civil(year, static_cast<int>(month), static_cast<int>(day)) * kSecondsPerDay +
              hour * 3600 + minute * 60 + second - offset;
  t.nanos = nanos;
  // An offset may carry the instant out of the years 0000..9999, whose UTC
  // text (a fifth digit, a minus sign) could not be read back.
  static const std::int64_t kFirst = days_from_civil(0, 1, 1) * kSecondsPerDay;
  static const std::int64_t kEnd = days_from_civil(10000, 1, 1) * kSecondsPerDay;
  if (t.seconds < kFirst || t.seconds >= kEnd) return fail(kOutOfRange);
  return t;
}

LocalTime to_local(UtcTime t) {
  const std::time_t secs = static_cast<std::time_t>(t.seconds);
  std::tm tm{};
  LocalTime local;
  // If the C library cannot convert the instant, the UTC calendar form is used, with offset 0.
  if (localtime_r(&secs, &tm) == nullptr) {
    local.civil = to_civil(t);
    return local;
  }
  local.civil.year = tm.tm_year + 1900;
  local.civil.month = tm.tm_mon + 1;
  local.civil.day = tm.tm_mday;
  local.civil.hour = tm.tm_hour;
  local.civil.minute = tm.tm_min;
  local.civil.second = tm.tm_sec;
  local.civil.nanos = t.nanos >= 1'000'000'000u ? t.nanos - 1'000'000'000u : t.nanos;
  local.utc_offset_seconds = static_cast<std::int32_t>(tm.tm_gmtoff);
  return local;
}

}  // namespace datetime
