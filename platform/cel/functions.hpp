// The standard functions of CEL: size, the string tests, the conversions,
// type and dyn, and the duration and timestamp functions. `matches` is here
// too; its compiled pattern comes from the caller (see regex.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/cel/value.hpp"

namespace re2 {
class RE2;
}

namespace cel::detail {

enum class Builtin : uint8_t {
  kSize,
  kContains,
  kStartsWith,
  kEndsWith,
  kMatches,
  kInt,
  kUint,
  kDouble,
  kString,
  kBool,
  kBytes,
  kType,
  kDyn,
  kDuration,
  kTimestamp,
  kGetFullYear,
  kGetMonth,
  kGetDate,
  kGetDayOfMonth,
  kGetDayOfWeek,
  kGetDayOfYear,
  kGetHours,
  kGetMinutes,
  kGetSeconds,
  kGetMilliseconds,
};

// The standard function of that name, called as name(args) or, when member,
// as receiver.name(args).
std::optional<Builtin> find_builtin(std::string_view name, bool member);
std::string_view builtin_name(Builtin b);
// Functions whose result depends only on their arguments' values, so a call
// on constants can be computed once, when the program is compiled.
bool is_foldable(Builtin b);

// Calls a standard function; args hold no errors (the caller passes an error
// argument through). `matches` needs `regex`, the compiled pattern of args[1]
// (nullptr: regex_error holds why it did not compile).
Value call_builtin(Builtin b, std::span<const Value> args, const re2::RE2* regex = nullptr,
                   std::string_view regex_error = {});

}  // namespace cel::detail
