// The ten numeric host functions of every formula and check context.
#pragma once

#include "platform/cel/cel.hpp"

namespace graph::registry {

// Registers, in this order: log2, ln, log10, pow, sqrt, sin, cos, abs, min2,
// max2. Every argument must be a double (pow(x, 2) is a type error,
// pow(x, 2.0) works); results are IEEE doubles, so ln(0.0) is -inf and the
// root and logarithms of a negative number are NaN. min2(a, b) is a when
// a < b or b is NaN, else b; max2 likewise.
void register_math_functions(cel::Environment& env);

}  // namespace graph::registry
