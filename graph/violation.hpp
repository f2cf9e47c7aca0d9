// One rule violation found by the gate, and its JSON form as the `check`
// command's JSON findings carry it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/value.hpp"

namespace graph {

struct Violation {
  std::string language;
  std::string rule;      // a rule id, such as "cycle.mutual"
  std::string group;     // a group code, such as "CYC"
  std::string graph;     // the level it was found on
  std::string location;
  std::optional<std::uint32_t> line;
  std::string message;
  double weight = 0.0;
  std::optional<std::string> why;
  std::optional<std::string> fix;

  friend bool operator==(const Violation&, const Violation&) = default;
};

// The violation as a JSON object: `line` is null when there is none and
// `weight` null when it is not finite; `why` and `fix` are left out when
// absent.
jsonio::Value violation_to_value(const Violation& v);

}  // namespace graph
