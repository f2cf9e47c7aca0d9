/*
 * Checks truncate_metric case by case: values are cut toward zero to three decimals at magnitude
 * one or more and to three significant digits below it, whole results under 2^63 come back as
 * integers, zero and non-finite inputs give the integer 0, and extreme magnitudes stay finite
 * floats of the input's sign, at most 1% smaller in magnitude.
 */
#include "graph/registry/truncate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace graph::registry {
namespace {

using I = std::int64_t;

TEST(TruncateMetric, CutsTowardZero) {
  struct Case {
    double x;
    api::AttrValue want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 9.2e18 lies below 2^63, about 9.223e18, so it becomes an integer; 9.3e18 lies above it and
  // stays a float.
  const Case cases[] = {
      {2.7189, 2.718},
      {-2.7189, -2.718},
      {1234.5678, 1234.567},
      {0.012345, 0.0123},
      {0.0012345, 0.00123},
      {0.00012345, 0.000123},
      {0.999999, 0.999},
      {-0.5, -0.5},
      {1.005, 1.004},  // 1.005 is stored just below 1.005
      {1.0004, I{1}},
      {3.0, I{3}},
      {-3.0009, I{-3}},
      {2.5, 2.5},
      {-2.5, -2.5},
      {4320.0, I{4320}},
      {0.0, I{0}},
      {-0.0, I{0}},
      {nan, I{0}},
      {inf, I{0}},
      {-inf, I{0}},
      {9.2e18, I{9200000000000000000}},
      {9.3e18, 9.3e18},  // whole, but beyond the integer range
  };
  for (const Case& c : cases) EXPECT_EQ(truncate_metric(c.x), c.want) << c.x;
}

TEST(TruncateMetric, ExtremeMagnitudesStayFiniteFloats) {
  // 1e-310, -4.9e-324 and 2.2e-308 need a scale beyond the double range and take the two-step
  // path; max() and 1e306 overflow when scaled by 1000 and are kept as they are.
  for (double x : {1e300, -1e300, 1e306, std::numeric_limits<double>::max(), 1e-310, -4.9e-324, 2.2e-308}) {
    api::AttrValue v = truncate_metric(x);
    ASSERT_TRUE(std::holds_alternative<double>(v)) << x;
    const double d = std::get<double>(v);
    EXPECT_TRUE(std::isfinite(d)) << x;
    EXPECT_EQ(std::signbit(d), std::signbit(x)) << x;
    EXPECT_LE(std::fabs(d), std::fabs(x)) << x;
    EXPECT_GE(std::fabs(d), std::fabs(x) * 0.99) << x;
  }
}

}  // namespace
}  // namespace graph::registry
