/*
 * Gives formulas ten numeric host functions over doubles. Each small wrapper is a plain function
 * of exactly the type the unary and binary templates take as a template argument; standard library
 * functions are overloaded, and their addresses may not be taken. The templates read each argument
 * with HostArgs::number and return its error as the call's error, so a non-double argument fails
 * the call.
 */
#include "graph/registry/math.hpp"

#include <cmath>

namespace graph::registry {
namespace {

using cel::HostArgs;
using cel::Value;

template <double (*F)(double)>
error::Result<Value> unary(HostArgs& args) {
  auto x = args.number();
  if (!x) return std::move(x).error();
  return Value::from_double(F(*x));
}

template <double (*F)(double, double)>
error::Result<Value> binary(HostArgs& args) {
  auto a = args.number();
  if (!a) return std::move(a).error();
  auto b = args.number();
  if (!b) return std::move(b).error();
  return Value::from_double(F(*a, *b));
}

double log2_(double x) { return std::log2(x); }
double ln_(double x) { return std::log(x); }
double log10_(double x) { return std::log10(x); }
double pow_(double x, double y) { return std::pow(x, y); }
double sqrt_(double x) { return std::sqrt(x); }
double sin_(double x) { return std::sin(x); }
double cos_(double x) { return std::cos(x); }
double abs_(double x) { return std::fabs(x); }
// min2(NaN, 1.0) is 1.0, since NaN < 1.0 is false and b is not NaN; min2(1.0, NaN) is 1.0; only
// two NaNs give NaN.
double min2_(double a, double b) { return (a < b || std::isnan(b)) ? a : b; }
double max2_(double a, double b) { return (a > b || std::isnan(b)) ? a : b; }

}  // namespace

void register_math_functions(cel::Environment& env) {
  env.define("log2", unary<log2_>);
  env.define("ln", unary<ln_>);
  env.define("log10", unary<log10_>);
  env.define("pow", binary<pow_>);
  env.define("sqrt", unary<sqrt_>);
  env.define("sin", unary<sin_>);
  env.define("cos", unary<cos_>);
  env.define("abs", unary<abs_>);
  env.define("min2", binary<min2_>);
  env.define("max2", binary<max2_>);
}

}  // namespace graph::registry
