#include "graph/registry/truncate.hpp"

#include <cmath>
#include <cstdint>

namespace graph::registry {
namespace {

// 10 to the power n (n >= 0) by repeated squaring and multiplication.
double pow10i(int n) {
  double base = 10.0;
  double r = 1.0;
  while (true) {
    if (n & 1) r *= base;
    n /= 2;
    if (n == 0) break;
    base *= base;
  }
  return r;
}

constexpr double kTwoPow63 = 9.223372036854776e18;

}  // namespace

api::AttrValue truncate_metric(double x) {
  if (x == 0.0 || !std::isfinite(x)) return std::int64_t{0};
  const double mag = std::fabs(x);
  double cut;
  if (mag >= 1.0) {
    const double scaled = mag * 1000.0;
    // Above about 1.8e305 the scaled value overflows; such a value is whole
    // already, so it stays as it is.
    cut = std::isfinite(scaled) ? std::floor(scaled) / 1000.0 : mag;
  } else {
    const int e = static_cast<int>(std::floor(std::log10(mag)));
    const int n = 2 - e;
    const double s = pow10i(n);
    if (std::isfinite(s)) {
      cut = std::floor(mag * s) / s;
    } else {
      // Subnormal magnitudes need a scale beyond the double range: scale in
      // two steps so the three digits survive instead of becoming NaN.
      const double s1 = pow10i(300);
      const double s2 = pow10i(n - 300);
      cut = std::floor(mag * s2 * s1) / s1 / s2;
    }
  }
  const double result = std::signbit(x) ? -cut : cut;
  if (result - std::trunc(result) == 0.0 && std::fabs(result) < kTwoPow63)
    return static_cast<std::int64_t>(result);
  return result;
}

}  // namespace graph::registry
