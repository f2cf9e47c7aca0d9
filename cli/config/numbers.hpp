// Strict readers of numbers written on the command line and in overrides.
// They accept exactly the forms documented here, with no blanks, and fail
// with a fixed cause:
//   "cannot parse integer from empty string", "invalid digit found in string",
//   "number too large to fit in target type", "number too small to fit in
//   target type", "cannot parse float from empty string",
//   "invalid float literal".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace cli::config {

// Decimal digits with an optional leading "+".
error::Result<std::uint32_t> parse_u32(std::string_view text);
// Decimal digits with an optional leading "+" or "-".
error::Result<std::int64_t> parse_i64(std::string_view text);
// A decimal number: optional sign, digits with an optional fraction (either
// side of the point may be empty, not both), optional exponent e/E with an
// optional sign; also "inf", "infinity" and "nan" in any case, signed.
error::Result<double> parse_f64(std::string_view text);

// The text without leading and trailing white space (Unicode White_Space).
std::string_view trim(std::string_view text);

// A size-like limit: blanks around it trimmed, every "_" removed, one
// trailing K/M/G (either case) read as 1e3/1e6/1e9, the rest a decimal
// number. "1.5M" gives 1500000, "5_000" 5000.
// Failure: "invalid number \"<text>\" (expected e.g. 500000, 5_000_000, 5K,
// 1.5M)" over the number reader's cause.
error::Result<double> parse_limit(std::string_view text);

}  // namespace cli::config
