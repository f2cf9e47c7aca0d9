// What a level says about the attributes its nodes and edges carry: the kind
// of value, display texts, which way a metric improves, its alert levels and
// its floor; and the named groups (metric categories) attributes belong to.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace api {

// The kind of value an attribute holds; written as "bool", "int", "float", "str".
enum class ValueType { Bool, Int, Float, Str };

// Which way a metric improves; written as "neutral", "lower_better",
// "higher_better". Neutral is the default.
enum class Direction { Neutral, LowerBetter, HigherBetter };

std::string_view value_type_name(ValueType type);
std::string_view direction_name(Direction direction);

// The two alert levels of a metric; no order between them is enforced.
struct Thresholds {
  double info = 0.0;
  double warning = 0.0;

  friend bool operator==(const Thresholds&, const Thresholds&) = default;
};

// One named group of attributes (a metric category).
struct AttributeGroup {
  std::optional<std::string> label;
  std::optional<std::string> description;

  friend bool operator==(const AttributeGroup&, const AttributeGroup&) = default;
};

// The description of one attribute or metric. Fields in declaration order,
// which is the order of the array form.
struct AttributeSpec {
  ValueType value_type = ValueType::Float;
  std::optional<std::string> label;
  std::optional<std::string> name;
  std::optional<std::string> short_;  // JSON key "short"
  std::optional<std::string> description;
  std::optional<std::string> remediation;
  std::optional<std::string> formula;
  std::optional<std::string> calc;
  Direction direction = Direction::Neutral;
  std::optional<bool> abbreviate;
  std::optional<std::string> group;
  std::optional<Thresholds> thresholds;
  double omit_at = 0.0;

  friend bool operator==(const AttributeSpec&, const AttributeSpec&) = default;
};

// Attribute specifications by attribute id, and groups by group id; keys in
// ascending byte order.
using AttributeSpecs = std::map<std::string, AttributeSpec>;
using AttributeGroups = std::map<std::string, AttributeGroup>;

}  // namespace api
