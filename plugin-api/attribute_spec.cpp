/*
 * Gives the texts that a value kind and a metric direction are written as, one switch per enum.
 */
#include "plugin-api/attribute_spec.hpp"

namespace api {

std::string_view value_type_name(ValueType type) {
  switch (type) {
    case ValueType::Bool: return "bool";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::Str: return "str";
  }
  // Reached only for a value outside the four enumerators; it falls back to the default kind's
  // text.
  return "float";
}

std::string_view direction_name(Direction direction) {
  switch (direction) {
    case Direction::Neutral: return "neutral";
    case Direction::LowerBetter: return "lower_better";
    case Direction::HigherBetter: return "higher_better";
  }
  // Likewise, an out-of-range direction reads as the default, neutral.
  return "neutral";
}

}  // namespace api
