// What the top level of a JSON text holds under one key, told without the
// text's value: one pass that judges the whole text's syntax as `parse`
// does (the same first fault at the same place), so that a document whose
// records do not decode can still be told by what it says it is (a
// snapshot by its schema version).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/json/value.hpp"

namespace jsonio {

struct TopLevelMember {
  enum class Found : std::uint8_t { NoObject, Absent, Once, Repeated };
  Found found = Found::Absent;
  // The kind of the member's value (of the last one, where it is repeated),
  // or of the whole text where that is no object.
  Kind kind = Kind::Null;
  // A string's text; a number, `true`, `false` or `null` as written; empty
  // for an array or an object.
  std::string text;
};

// The syntax fault of the text, with its position, or what it holds under
// `key`.
error::Result<TopLevelMember> top_level_member(std::string_view text, std::string_view key);

// How a message names a value of the kind: "an object", "an array", "a
// string", "a number", "a boolean", "null".
std::string_view kind_name(Kind kind);

// How a message names such a value: a string as it is, anything else by
// what it is ("5 (a number)", "true (a boolean)", "null", "an array", "an
// object").
std::string describe_member(const TopLevelMember& member);

}  // namespace jsonio
