/*
 * Formats integers and doubles as JSON number text, appended to a caller's string. Integers go
 * straight through std::to_chars. A double is first printed as shortest round-trip scientific
 * digits, then split into a digit string and a decimal exponent and laid out again in one of four
 * forms.
 */
#include "platform/json/number.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace jsonio {

void append_unsigned(std::string& out, std::uint64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_signed(std::string& out, std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // Shortest round-trip digits, in scientific form: [-]d[.ddd]e[+-]xx.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  const char* end = r.ptr;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[24];
  int k = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') digits[k++] = *p;
    ++p;
  }
  int exp = 0;
  // Starts past the 'e', stepping over a '+' that from_chars would not accept. For example,
  // "1.23456e+02" gives exp 2, digits "123456" and n 3, hence "123.456".
  std::from_chars(p + 1 + (p[1] == '+'), end, exp);
  // value = 0.d1d2...dk * 10^n
  const int n = exp + 1;
  // An integer-valued number, such as "3e+00" with k 1 and n 1, becomes "3.0".
  if (k <= n && n <= 21) {
    out.append(digits, k);
    out.append(static_cast<std::size_t>(n - k), '0');
    out.append(".0");
  } else if (0 < n && n <= 21) {
    out.append(digits, n);
    out.push_back('.');
    out.append(digits + n, k - n);
  } else if (-6 < n && n <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-n), '0');
    out.append(digits, k);
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits + 1, k - 1);
    }
    out.push_back('e');
    append_signed(out, n - 1);
  }
}

}  // namespace jsonio
