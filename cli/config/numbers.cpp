/*
 * Strict number readers and a Unicode-aware trim for command-line and override text. `parse_u32`
 * and `parse_i64` strip at most one sign, then hand the digits to `read_digits`, which checks them
 * against the type's limit as a magnitude. `parse_f64` takes the special words first, checks the
 * decimal form itself, and only then calls `std::from_chars`, so that library never decides which
 * text is accepted. `parse_limit` trims, drops underscores and a K/M/G suffix, then reuses
 * `parse_f64`.
 */
#include "cli/config/numbers.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "platform/toml/decode.hpp"

namespace cli::config {

namespace {

constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";
constexpr std::string_view kEmptyFloat = "cannot parse float from empty string";
constexpr std::string_view kInvalidFloat = "invalid float literal";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads digits as a magnitude; nothing when a non-digit appears, a flag when
// the value exceeds `limit`.
struct Magnitude {
  bool invalid = false;
  bool overflow = false;
  std::uint64_t value = 0;
};

// All characters are checked before any value is built, so an invalid digit outranks overflow:
// "99999999999x" reports an invalid digit, not "too large".
Magnitude read_digits(std::string_view digits, std::uint64_t limit) {
  Magnitude out;
  for (char c : digits) {
    if (!is_digit(c)) {
      out.invalid = true;
      return out;
    }
  }
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // The value is tested before it is multiplied, so it never wraps. With the u32 limit
    // 4294967295 and value 429496729, d=5 gives (4294967290)/10 = 429496729, which is not
    // exceeded, so the result is 4294967295. d=6 gives 429496728, which is exceeded, so it
    // overflows.
    if (out.value > (limit - d) / 10) {
      out.overflow = true;
      return out;
    }
    out.value = out.value * 10 + d;
  }
  return out;
}

// `lower` must already be lower case; only ASCII letters of `text` are folded.
bool equals_folded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The decimal form: digits, an optional fraction, an optional exponent.
bool is_decimal(std::string_view s) {
  std::size_t i = 0;
  // `digits` counts both sides of the point, so "5." and ".5" pass but "." does not.
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    // An exponent marker needs at least one digit after its optional sign: "1e" and "1e+" fail.
    if (i == start) return false;
  }
  return i == s.size();
}

}  // namespace

error::Result<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty()) return error::Error(std::string(kEmptyInteger));
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // A lone "+" is an invalid digit, not an empty string.
  if (digits.empty()) return error::Error(std::string(kInvalidDigit));
  const Magnitude m = read_digits(digits, std::numeric_limits<std::uint32_t>::max());
  if (m.invalid) return error::Error(std::string(kInvalidDigit));
  if (m.overflow) return error::Error(std::string(kTooLarge));
  return static_cast<std::uint32_t>(m.value);
}

error::Result<std::int64_t> parse_i64(std::string_view text) {
  if (text.empty()) return error::Error(std::string(kEmptyInteger));
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty()) return error::Error(std::string(kInvalidDigit));
  // A negative magnitude may reach 2^63, one more than the positive limit, so
  // "-9223372036854775808" is accepted.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  const Magnitude m = read_digits(digits, limit);
  if (m.invalid) return error::Error(std::string(kInvalidDigit));
  if (m.overflow) return error::Error(std::string(negative ? kTooSmall : kTooLarge));
  // Negating 2^63 as int64 would overflow, so the minimum is returned directly.
  if (negative) return m.value == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                           : -static_cast<std::int64_t>(m.value);
  return static_cast<std::int64_t>(m.value);
}

error::Result<double> parse_f64(std::string_view text) {
  if (text.empty()) return error::Error(std::string(kEmptyFloat));
  std::string_view body = text;
  const bool negative = body.front() == '-';
  // Only one sign is stripped, so "--1" fails `is_decimal`, and "-inf" keeps its sign through
  // `negative`.
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  if (equals_folded(body, "inf") || equals_folded(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_folded(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_decimal(body)) return error::Error(std::string(kInvalidFloat));
  double value = 0.0;
  // `from_chars` only sees text that `is_decimal` has already accepted.
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range || end != body.data() + body.size()) {
    // Beyond the range of a double: the C reader rounds to infinity or zero.
    const std::string copy(body);
    // `strtod` needs a NUL-terminated string, so the view is copied first. "1e999" becomes
    // infinity, and with a leading "-" it becomes -infinity after the negation below.
    value = std::strtod(copy.c_str(), nullptr);
  }
  return negative ? -value : value;
}

std::string_view trim(std::string_view text) {
  // The white space of the ASCII range, then the multi-byte UTF-8 forms of
  // U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F
  // and U+3000.
  auto space_at_front = [](std::string_view s) -> std::size_t {
    // Returns the byte width of one white-space sequence at the front, or 0.
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
    if (s.size() >= 2 && b0 == 0xc2) {
      const auto b1 = static_cast<unsigned char>(s[1]);
      if (b1 == 0x85 || b1 == 0xa0) return 2;
    }
    if (s.size() >= 3) {
      const auto b1 = static_cast<unsigned char>(s[1]);
      const auto b2 = static_cast<unsigned char>(s[2]);
      if (b0 == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3;
      if (b0 == 0xe2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf)) return 3;
      if (b0 == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3;
      if (b0 == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3;
    }
    return 0;
  };
  auto space_at_back = [&](std::string_view s) -> std::size_t {
    // Tries each width at the end and accepts it only when those bytes form exactly one
    // white-space sequence.
    for (std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      if (s.size() >= width && space_at_front(s.substr(s.size() - width)) == width) return width;
    }
    return 0;
  };
  while (std::size_t n = space_at_front(text)) text.remove_prefix(n);
  while (std::size_t n = space_at_back(text)) text.remove_suffix(n);
  return text;
}

error::Result<double> parse_limit(std::string_view text) {
  std::string number;
  // The text is trimmed first, and then underscores are removed anywhere in it, so "5_000_" reads
  // as 5000.
  for (char c : trim(text)) {
    if (c != '_') number += c;
  }
  double multiplier = 1.0;
  if (!number.empty()) {
    switch (number.back()) {
      case 'K': case 'k': multiplier = 1e3; break;
      case 'M': case 'm': multiplier = 1e6; break;
      case 'G': case 'g': multiplier = 1e9; break;
      default: break;
    }
    // Only one suffix is taken. "5KK" leaves "5K", which then fails the decimal check, and "K"
    // alone leaves "", which fails as an empty float.
    if (multiplier != 1.0) number.pop_back();
  }
  auto value = parse_f64(number);
  if (!value.ok()) {
    // The message quotes the text as given, before trimming.
    return std::move(value).error().context("invalid number " + tomlio::quoted(text) +
                                            " (expected e.g. 500000, 5_000_000, 5K, 1.5M)");
  }
  return *value * multiplier;
}

}  // namespace cli::config
