// The single truncation every stored metric value goes through.
#pragma once

#include "plugin-api/node.hpp"

namespace graph::registry {

// Cuts a value toward zero: to three decimals when |x| >= 1, else to three
// significant digits. Zero, infinities and NaN give the integer 0; a whole
// result whose magnitude is below 2^63 is an integer, anything else a float.
//   2.7189 → 2.718, 0.012345 → 0.0123, 1.0004 → 1, 2.5 → 2.5, 1e300 → 1e300
// The cut follows the binary value: 1.005 gives 1.004.
api::AttrValue truncate_metric(double x);

}  // namespace graph::registry
