/*
 * Implements the standard functions that expressions call by name. The kEntries table ties each
 * name to a Builtin and to the call forms, global or member, that may reach it; find_builtin and
 * builtin_name both search that table. call_builtin is the single entry point: it checks the
 * argument count and kinds for the chosen function and hands the work to a conversion helper, a
 * string test, the caller's compiled regex or the chrono helpers. Any call whose shape fits no
 * overload becomes a no_overload error that names the function and the arguments.
 */
#include "platform/cel/functions.hpp"

#include <re2/re2.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/cel/chrono.hpp"
#include "platform/cel/operators.hpp"
#include "platform/text/affixes.hpp"

namespace cel::detail {

namespace {

// One row of the lookup table. global allows name(x) and member allows x.name(); size and matches
// set both flags.
struct Entry {
  std::string_view name;
  Builtin builtin;
  bool global;  // callable as name(x, ...)
  bool member;  // callable as x.name(...)
};

// Each Builtin appears in exactly one row, so builtin_name finds a single name for it. Each lookup
// is a linear scan.
constexpr Entry kEntries[] = {
    {"size", Builtin::kSize, true, true},
    {"contains", Builtin::kContains, false, true},
    {"startsWith", Builtin::kStartsWith, false, true},
    {"endsWith", Builtin::kEndsWith, false, true},
    {"matches", Builtin::kMatches, true, true},
    {"int", Builtin::kInt, true, false},
    {"uint", Builtin::kUint, true, false},
    {"double", Builtin::kDouble, true, false},
    {"string", Builtin::kString, true, false},
    {"bool", Builtin::kBool, true, false},
    {"bytes", Builtin::kBytes, true, false},
    {"type", Builtin::kType, true, false},
    {"dyn", Builtin::kDyn, true, false},
    {"duration", Builtin::kDuration, true, false},
    {"timestamp", Builtin::kTimestamp, true, false},
    {"getFullYear", Builtin::kGetFullYear, false, true},
    {"getMonth", Builtin::kGetMonth, false, true},
    {"getDate", Builtin::kGetDate, false, true},
    {"getDayOfMonth", Builtin::kGetDayOfMonth, false, true},
    {"getDayOfWeek", Builtin::kGetDayOfWeek, false, true},
    {"getDayOfYear", Builtin::kGetDayOfYear, false, true},
    {"getHours", Builtin::kGetHours, false, true},
    {"getMinutes", Builtin::kGetMinutes, false, true},
    {"getSeconds", Builtin::kGetSeconds, false, true},
    {"getMilliseconds", Builtin::kGetMilliseconds, false, true},
};

// A value of the right kind whose text does not parse, such as int("12a").
Value conversion_error(std::string_view to, const Value& v) {
  return Value::error("cannot convert " + debug_string(v) + " to " + std::string(to));
}

// A value that parsed but lies outside the target type, such as uint(-1).
Value range_error(std::string_view to, const Value& v) {
  return Value::error("range error: " + debug_string(v) + " does not fit in " + std::string(to));
}

// Counts every byte that is not a continuation byte (10xxxxxx), which gives the code-point count
// for valid UTF-8. For example, "héllo" is 6 bytes but gives 5.
size_t code_points(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Decodes one sequence at a time. The lead byte sets the length from 1 to 4; a stray continuation
// byte or an invalid lead byte gives length 0 and fails.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point that each length may encode, indexed by length. The bytes C0 80
    // decode to 0, which is below 0x80, so that overlong form is rejected, as are surrogates and
    // values above 0x10FFFF.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// The whole text must parse: "12a" stops early and fails, and the empty string fails too.
// from_chars also rejects leading spaces and '+', and an out-of-range value sets ec, so it fails
// as well.
template <class T>
bool parse_whole(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// Converts to int. A double is truncated toward zero, so -2.7 becomes -2. A timestamp gives its
// seconds value.
Value to_int(const Value& v) {
  switch (v.kind()) {
    case Kind::kInt: return v;
    case Kind::kUint:
      if (v.as_uint() > uint64_t(std::numeric_limits<int64_t>::max())) return range_error("int", v);
      return Value::from_int(static_cast<int64_t>(v.as_uint()));
    case Kind::kDouble: {
      // NaN fails both comparisons below, so the negated test sends it to the range error as well.
      double d = v.as_double();
      // The open range (-2^63, 2^63): both ends may not survive a round trip.
      if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return range_error("int", v);
      return Value::from_int(static_cast<int64_t>(d));
    }
    case Kind::kString: {
      int64_t i = 0;
      if (!parse_whole(v.text(), i)) return conversion_error("int", v);
      return Value::from_int(i);
    }
    case Kind::kTimestamp: return Value::from_int(v.seconds());
    default: return no_overload("int", std::span<const Value>(&v, 1));
  }
}

// Converts to uint. A negative int is a range error, not a wraparound.
Value to_uint(const Value& v) {
  switch (v.kind()) {
    case Kind::kUint: return v;
    case Kind::kInt:
      if (v.as_int() < 0) return range_error("uint", v);
      return Value::from_uint(static_cast<uint64_t>(v.as_int()));
    case Kind::kDouble: {
      double d = v.as_double();
      // The lower bound is open at -1, so -0.5 still truncates to 0. The upper bound is 2^64,
      // exclusive. NaN fails the test.
      if (!(d > -1.0 && d < 18446744073709551616.0)) return range_error("uint", v);
      return Value::from_uint(static_cast<uint64_t>(d));
    }
    case Kind::kString: {
      uint64_t u = 0;
      if (!parse_whole(v.text(), u)) return conversion_error("uint", v);
      return Value::from_uint(u);
    }
    default: return no_overload("uint", std::span<const Value>(&v, 1));
  }
}

Value to_double(const Value& v) {
  switch (v.kind()) {
    case Kind::kDouble: return v;
    case Kind::kInt: return Value::from_double(static_cast<double>(v.as_int()));
    case Kind::kUint: return Value::from_double(static_cast<double>(v.as_uint()));
    case Kind::kString: {
      double d = 0;
      std::string_view s = v.text();
      // from_chars does not accept a leading '+', so one is stripped first: "+1.5" gives 1.5.
      if (!s.empty() && s[0] == '+') s.remove_prefix(1);
      if (!parse_whole(s, d)) return conversion_error("double", v);
      return Value::from_double(d);
    }
    default: return no_overload("double", std::span<const Value>(&v, 1));
  }
}

// Bytes become a string only when they are valid UTF-8; the bytes are copied unchanged.
Value to_string(const Value& v) {
  switch (v.kind()) {
    case Kind::kString: return v;
    case Kind::kBool: return Value::from_string(v.as_bool() ? "true" : "false");
    case Kind::kInt: return Value::from_string(std::to_string(v.as_int()));
    case Kind::kUint: return Value::from_string(std::to_string(v.as_uint()));
    case Kind::kDouble: return Value::from_string(format_double(v.as_double()));
    case Kind::kBytes:
      if (!valid_utf8(v.text())) return Value::error("invalid UTF-8 in bytes converted to string");
      return Value::from_string(std::string(v.text()));
    case Kind::kDuration: return Value::from_string(format_duration(v));
    case Kind::kTimestamp: return Value::from_string(format_timestamp(v));
    default: return no_overload("string", std::span<const Value>(&v, 1));
  }
}

// Accepts only the listed spellings. "yes" or "tRue" give a conversion error.
Value to_bool(const Value& v) {
  if (v.is_bool()) return v;
  if (!v.is_string()) return no_overload("bool", std::span<const Value>(&v, 1));
  std::string_view s = v.text();
  if (s == "1" || s == "t" || s == "true" || s == "TRUE" || s == "True") return Value::from_bool(true);
  if (s == "0" || s == "f" || s == "false" || s == "FALSE" || s == "False") return Value::from_bool(false);
  return Value::error("Type conversion error: cannot convert " + debug_string(v) + " to bool");
}

// Any Builtin not listed falls through to kMilliseconds, so only the get* functions should reach
// this.
TimeField field_of(Builtin b) {
  switch (b) {
    case Builtin::kGetFullYear: return TimeField::kFullYear;
    case Builtin::kGetMonth: return TimeField::kMonth;
    case Builtin::kGetDate: return TimeField::kDate;
    case Builtin::kGetDayOfMonth: return TimeField::kDayOfMonth;
    case Builtin::kGetDayOfWeek: return TimeField::kDayOfWeek;
    case Builtin::kGetDayOfYear: return TimeField::kDayOfYear;
    case Builtin::kGetHours: return TimeField::kHours;
    case Builtin::kGetMinutes: return TimeField::kMinutes;
    case Builtin::kGetSeconds: return TimeField::kSeconds;
    default: return TimeField::kMilliseconds;
  }
}

}  // namespace

// member picks which flag must be set. For example, ("contains", false) gives nullopt and ("size",
// either) gives kSize.
std::optional<Builtin> find_builtin(std::string_view name, bool member) {
  for (const Entry& e : kEntries) {
    if (e.name == name && (member ? e.member : e.global)) return e.builtin;
  }
  return std::nullopt;
}

// Gives the name for messages; "function" is the fallback for a value that has no row.
std::string_view builtin_name(Builtin b) {
  for (const Entry& e : kEntries) {
    if (e.builtin == b) return e.name;
  }
  return "function";
}

// matches is excluded. Its call also needs the compiled pattern, and without one (regex defaults
// to nullptr) the call returns an error.
bool is_foldable(Builtin b) { return b != Builtin::kMatches; }

// Dispatches on b. Each case first checks arity and argument kinds, then computes the result. A
// call with no arguments fails before the switch, so args[0] is always there.
Value call_builtin(Builtin b, std::span<const Value> args, const re2::RE2* regex,
                   std::string_view regex_error) {
  // The error names the function and shows every argument, whichever check failed.
  auto fail = [&] { return no_overload(builtin_name(b), args); };
  size_t n = args.size();
  if (n == 0) return fail();
  const Value& x = args[0];
  switch (b) {
    case Builtin::kSize:
      if (n != 1) return fail();
      switch (x.kind()) {
        // A string's size counts code points and a bytes value counts bytes: "é" gives 1, but b"é"
        // gives 2.
        case Kind::kString: return Value::from_int(static_cast<int64_t>(code_points(x.text())));
        case Kind::kBytes: return Value::from_int(static_cast<int64_t>(x.text().size()));
        case Kind::kList: return Value::from_int(static_cast<int64_t>(x.items().size()));
        case Kind::kMap: return Value::from_int(static_cast<int64_t>(x.map_size()));
        default: return fail();
      }
    case Builtin::kContains:
    case Builtin::kStartsWith:
    case Builtin::kEndsWith: {
      if (n != 2 || !x.is_string() || !args[1].is_string()) return fail();
      std::string_view s = x.text(), t = args[1].text();
      bool r = b == Builtin::kContains     ? text::holds(s, t)
               : b == Builtin::kStartsWith ? s.starts_with(t)
                                           : s.ends_with(t);
      return Value::from_bool(r);
    }
    case Builtin::kMatches: {
      if (n != 2 || !x.is_string() || !args[1].is_string()) return fail();
      // A null regex means the pattern did not compile. The error shows the pattern and the reason
      // the caller supplied.
      if (regex == nullptr) {
        return Value::error("invalid regular expression " + debug_string(args[1]) + ": " +
                            std::string(regex_error));
      }
      // PartialMatch finds the pattern anywhere in the text unless the pattern is anchored, so
      // "abc".matches("b") is true.
      return Value::from_bool(RE2::PartialMatch(re2::StringPiece(x.text().data(), x.text().size()), *regex));
    }
    case Builtin::kInt: return n == 1 ? to_int(x) : fail();
    case Builtin::kUint: return n == 1 ? to_uint(x) : fail();
    case Builtin::kDouble: return n == 1 ? to_double(x) : fail();
    case Builtin::kString: return n == 1 ? to_string(x) : fail();
    case Builtin::kBool: return n == 1 ? to_bool(x) : fail();
    case Builtin::kBytes:
      if (n != 1) return fail();
      if (x.is_bytes()) return x;
      if (x.is_string()) return Value::from_bytes(std::string(x.text()));
      return fail();
    case Builtin::kType: return n == 1 ? Value::from_type(x.type()) : fail();
    case Builtin::kDyn: return n == 1 ? x : fail();
    case Builtin::kDuration:
      if (n != 1) return fail();
      if (x.kind() == Kind::kDuration) return x;
      if (x.is_string()) return parse_duration(x.text());
      return fail();
    case Builtin::kTimestamp:
      if (n != 1) return fail();
      if (x.kind() == Kind::kTimestamp) return x;
      if (x.is_string()) return parse_timestamp(x.text());
      // Seconds are scaled to nanoseconds in 128 bits, so the product of any int64 and 10^9 fits
      // without overflow.
      if (x.is_int()) return timestamp_from_nanos(static_cast<__int128>(x.as_int()) * 1000000000);
      return fail();
    // The get* accessors. A timestamp takes an optional time zone string, with "UTC" by default. A
    // duration accepts only the hours, minutes, seconds and milliseconds accessors, with no zone,
    // so duration.getFullYear() fails.
    default: {
      // The get* functions.
      if (x.kind() == Kind::kTimestamp) {
        if (n == 1) return timestamp_field(x, field_of(b), "UTC");
        if (n == 2 && args[1].is_string()) return timestamp_field(x, field_of(b), args[1].text());
        return fail();
      }
      if (x.kind() == Kind::kDuration && n == 1) {
        switch (b) {
          case Builtin::kGetHours:
          case Builtin::kGetMinutes:
          case Builtin::kGetSeconds:
          case Builtin::kGetMilliseconds: return duration_field(x, field_of(b));
          default: break;
        }
      }
      return fail();
    }
  }
}

}  // namespace cel::detail
