// The generic JSON value (nlohmann's; its objects are std::maps, so keys are
// kept unique and in ascending byte order) and the small vocabulary that the
// reader, the writer and the record decoders share.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace jsonio {

using Value = nlohmann::json;

// The kind of a JSON value as a decoder sees it; numbers are one kind and
// tell their form when read (Number::Type).
enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// A JSON number as read: an integer written without fraction or exponent
// that fits 64 bits keeps its integer form (0..2^64-1 as Unsigned, negative
// ones down to -2^63 as Negative); everything else, "-0" included, is a
// double.
struct Number {
  enum class Type : std::uint8_t { Unsigned, Negative, Float };
  Type type = Type::Unsigned;
  std::uint64_t u = 0;  // Unsigned
  std::int64_t i = 0;   // Negative
  double d = 0.0;       // Float
};

// Text layout: two-space indentation with one member or element per line,
// or no whitespace at all.
enum class Style : std::uint8_t { Pretty, Compact };

}  // namespace jsonio
