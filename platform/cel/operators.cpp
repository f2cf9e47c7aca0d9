/*
 * Implements the operators on Value: checked int and uint arithmetic, double, duration and
 * timestamp arithmetic, concatenation, ordering, equality, `in`, indexing and field selection.
 * apply_unary and apply_binary return an error operand first (left before right) and then dispatch
 * by operator; any combination no case handles becomes a "no matching overload" error naming the
 * operator and the operand kinds. apply_equality_within is the variant the machine uses for
 * containers, drawing each comparison from a step allowance and returning nothing when it runs
 * out.
 */
#include "platform/cel/operators.hpp"

#include <cmath>
#include <limits>

#include "platform/cel/chrono.hpp"

namespace cel::detail {

// kNone and any unlisted value fall through to the generic "operator".
std::string_view op_name(Op op) {
  switch (op) {
    case Op::kAdd: return "_+_";
    case Op::kSub: return "_-_";
    case Op::kMul: return "_*_";
    case Op::kDiv: return "_/_";
    case Op::kMod: return "_%_";
    case Op::kNeg: return "-_";
    case Op::kNot: return "!_";
    case Op::kEq: return "_==_";
    case Op::kNe: return "_!=_";
    case Op::kLt: return "_<_";
    case Op::kLe: return "_<=_";
    case Op::kGt: return "_>_";
    case Op::kGe: return "_>=_";
    case Op::kIn: return "@in";
    case Op::kIndex: return "_[_]";
    case Op::kAnd: return "_&&_";
    case Op::kOr: return "_||_";
    case Op::kCond: return "_?_:_";
    case Op::kNone: break;
  }
  return "operator";
}

Value no_overload(std::string_view name, std::span<const Value> args) {
  // The message lists each argument's kind name, comma-separated, after the operator's name.
  std::string msg = "no matching overload for '" + std::string(name) + "' applied to (";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) msg += ", ";
    msg += kind_name(args[i].kind());
  }
  msg += ")";
  return Value::error(std::move(msg));
}

namespace {

Value overflow() { return Value::error("integer overflow"); }

Value int_arith(Op op, int64_t x, int64_t y) {
  int64_t r = 0;
  switch (op) {
    case Op::kAdd:
      // The builtins report whether the exact result fits, e.g. INT64_MAX + 1 is an overflow
      // error.
      if (__builtin_add_overflow(x, y, &r)) return overflow();
      return Value::from_int(r);
    case Op::kSub:
      if (__builtin_sub_overflow(x, y, &r)) return overflow();
      return Value::from_int(r);
    case Op::kMul:
      if (__builtin_mul_overflow(x, y, &r)) return overflow();
      return Value::from_int(r);
    case Op::kDiv:
      if (y == 0) return Value::error("division by zero");
      // INT64_MIN / -1 would be 2^63, one past the range.
      if (x == std::numeric_limits<int64_t>::min() && y == -1) return overflow();
      return Value::from_int(x / y);
    case Op::kMod:
      if (y == 0) return Value::error("modulus by zero");
      // x % -1 is always 0; computing it directly avoids INT64_MIN % -1, which is undefined
      // behaviour in C++.
      if (y == -1) return Value::from_int(0);
      // C++ % truncates toward zero, so -7 % 3 is -1.
      return Value::from_int(x % y);
    default: return Value();
  }
}

Value uint_arith(Op op, uint64_t x, uint64_t y) {
  uint64_t r = 0;
  switch (op) {
    case Op::kAdd:
      if (__builtin_add_overflow(x, y, &r)) return overflow();
      return Value::from_uint(r);
    case Op::kSub:
      // Going below zero is an overflow: 1u - 2u is an error.
      if (__builtin_sub_overflow(x, y, &r)) return overflow();
      return Value::from_uint(r);
    case Op::kMul:
      if (__builtin_mul_overflow(x, y, &r)) return overflow();
      return Value::from_uint(r);
    case Op::kDiv:
      if (y == 0) return Value::error("division by zero");
      return Value::from_uint(x / y);
    case Op::kMod:
      if (y == 0) return Value::error("modulus by zero");
      return Value::from_uint(x % y);
    default: return Value();
  }
}

// Lists with an empty side return the other operand; strings and bytes always build a new text.
Value concat(const Value& a, const Value& b) {
  if (a.is_list()) {
    auto x = a.items(), y = b.items();
    if (y.empty()) return a;
    if (x.empty()) return b;
    std::vector<Value> out;
    out.reserve(x.size() + y.size());
    x.append_to(out);
    y.append_to(out);
    return Value::from_list(std::move(out));
  }
  std::string out;
  out.reserve(a.text().size() + b.text().size());
  out += a.text();
  out += b.text();
  // arith calls this only when both kinds match, so a's kind decides string or bytes.
  return a.is_string() ? Value::from_string(std::move(out)) : Value::from_bytes(std::move(out));
}

Value arith(Op op, const Value& a, const Value& b) {
  Kind ka = a.kind(), kb = b.kind();
  if (ka == kb) {
    switch (ka) {
      case Kind::kInt: return int_arith(op, a.as_int(), b.as_int());
      case Kind::kUint: return uint_arith(op, a.as_uint(), b.as_uint());
      case Kind::kDouble:
        switch (op) {
          case Op::kAdd: return Value::from_double(a.as_double() + b.as_double());
          case Op::kSub: return Value::from_double(a.as_double() - b.as_double());
          case Op::kMul: return Value::from_double(a.as_double() * b.as_double());
          case Op::kDiv: return Value::from_double(a.as_double() / b.as_double());
          default: break;
        }
        break;
      case Kind::kString:
      case Kind::kBytes:
      case Kind::kList:
        if (op == Op::kAdd) return concat(a, b);
        break;
      case Kind::kDuration:
        // Durations add and subtract as nanosecond totals.
        if (op == Op::kAdd) return duration_from_nanos(total_nanos(a) + total_nanos(b));
        if (op == Op::kSub) return duration_from_nanos(total_nanos(a) - total_nanos(b));
        break;
      case Kind::kTimestamp:
        // Timestamp minus timestamp is a duration; two timestamps cannot be added.
        if (op == Op::kSub) return duration_from_nanos(total_nanos(a) - total_nanos(b));
        break;
      default: break;
    }
  } else if (op == Op::kAdd && ka == Kind::kTimestamp && kb == Kind::kDuration) {
    return timestamp_from_nanos(total_nanos(a) + total_nanos(b));
  } else if (op == Op::kAdd && ka == Kind::kDuration && kb == Kind::kTimestamp) {
    return timestamp_from_nanos(total_nanos(a) + total_nanos(b));
  } else if (op == Op::kSub && ka == Kind::kTimestamp && kb == Kind::kDuration) {
    return timestamp_from_nanos(total_nanos(a) - total_nanos(b));
  }
  const Value args[] = {a, b};
  return no_overload(op_name(op), args);
}

// A list index: an int, a uint, or a double without a fraction.
bool list_index(const Value& i, int64_t& out) {
  switch (i.kind()) {
    case Kind::kInt: out = i.as_int(); return true;
    case Kind::kUint:
      // A uint above INT64_MAX is rejected rather than wrapped to a negative index.
      if (i.as_uint() > uint64_t(std::numeric_limits<int64_t>::max())) return false;
      out = static_cast<int64_t>(i.as_uint());
      return true;
    case Kind::kDouble: {
      double d = i.as_double();
      // A fraction or a value beyond ±9.2e18, inside the int64 range, is rejected, and NaN fails
      // the range test since its comparisons are false: 2.0 indexes 2, 2.5 is an error.
      if (d != std::trunc(d) || !(d >= -9.2e18 && d <= 9.2e18)) return false;
      out = static_cast<int64_t>(d);
      return true;
    }
    default: return false;
  }
}

// A key as a message shows it. A list or map is named by its kind: written
// out, it could be as long as all the lists it shares items with.
std::string key_text(const Value& key) {
  const bool container = key.is_list() || key.is_map();
  return container ? std::string(kind_name(key.kind())) : debug_string(key);
}

Value index(const Value& target, const Value& key) {
  if (target.is_list()) {
    int64_t i = 0;
    if (!list_index(key, i)) {
      return Value::error("invalid_argument: list index must be an integer, got " + key_text(key));
    }
    auto items = target.items();
    // Negative indices are not counted from the end: index 3 or -1 of a list of size 3 is out of
    // range.
    if (i < 0 || static_cast<uint64_t>(i) >= items.size()) {
      return Value::error("invalid_argument: index " + std::to_string(i) +
                          " out of range for a list of size " + std::to_string(items.size()));
    }
    return items[static_cast<size_t>(i)];
  }
  if (target.is_map()) {
    const Value* found = target.find(key);
    if (found == nullptr) return Value::error("no such key: " + key_text(key));
    return *found;
  }
  const Value args[] = {target, key};
  return no_overload("_[_]", args);
}

Value in(const Value& x, const Value& container) {
  if (container.is_list()) {
    for (const Value& e : container.items()) {
      if (equals(x, e)) return Value::from_bool(true);
    }
    return Value::from_bool(false);
  }
  // For a map, `in` tests the keys only.
  if (container.is_map()) return Value::from_bool(container.find(x) != nullptr);
  const Value args[] = {x, container};
  return no_overload("@in", args);
}

}  // namespace

Value apply_unary(Op op, const Value& v) {
  if (v.is_error()) return v;
  // kNot accepts only bools; every other op is taken as negation of an int, double or duration.
  if (op == Op::kNot) {
    if (v.is_bool()) return Value::from_bool(!v.as_bool());
  } else {
    if (v.is_int()) {
      // Negating INT64_MIN does not fit.
      if (v.as_int() == std::numeric_limits<int64_t>::min()) return overflow();
      return Value::from_int(-v.as_int());
    }
    if (v.is_double()) return Value::from_double(-v.as_double());
    if (v.kind() == Kind::kDuration) return duration_from_nanos(-total_nanos(v));
  }
  return no_overload(op_name(op), std::span<const Value>(&v, 1));
}

Value apply_binary(Op op, const Value& a, const Value& b) {
  if (a.is_error()) return a;
  if (b.is_error()) return b;
  switch (op) {
    case Op::kAdd:
    case Op::kSub:
    case Op::kMul:
    case Op::kDiv:
    case Op::kMod: return arith(op, a, b);
    case Op::kEq: return Value::from_bool(equals(a, b));
    case Op::kNe: return Value::from_bool(!equals(a, b));
    case Op::kLt:
    case Op::kLe:
    case Op::kGt:
    case Op::kGe: {
      // An unordered pair makes all four comparisons false, while incomparable kinds are an error.
      Order o = compare(a, b);
      switch (o) {
        case Order::kIncomparable: {
          const Value args[] = {a, b};
          return no_overload(op_name(op), args);
        }
        case Order::kUnordered: return Value::from_bool(false);
        case Order::kLess: return Value::from_bool(op == Op::kLt || op == Op::kLe);
        case Order::kEqual: return Value::from_bool(op == Op::kLe || op == Op::kGe);
        case Order::kGreater: return Value::from_bool(op == Op::kGt || op == Op::kGe);
      }
      return Value();
    }
    case Op::kIn: return in(a, b);
    case Op::kIndex: return index(a, b);
    default: {
      const Value args[] = {a, b};
      return no_overload(op_name(op), args);
    }
  }
}

// Like apply_binary for ==, != and in, but every comparison draws from allowance; nothing is
// returned when it runs out. For in over a list it stops at the first equal element, so 1 in [1,
// 2, 3] compares once.
std::optional<Value> apply_equality_within(Op op, const Value& a, const Value& b, uint64_t& allowance) {
  if (a.is_error()) return a;
  if (b.is_error()) return b;
  if (op == Op::kIn) {
    // A map or non-list container uses the plain in, a map lookup being by key.
    if (!b.is_list()) return in(a, b);
    for (const Value& e : b.items()) {
      const std::optional<bool> equal = equals_within(a, e, allowance);
      if (!equal) return std::nullopt;
      if (*equal) return Value::from_bool(true);
    }
    return Value::from_bool(false);
  }
  const std::optional<bool> equal = equals_within(a, b, allowance);
  if (!equal) return std::nullopt;
  return Value::from_bool(op == Op::kEq ? *equal : !*equal);
}

// Only maps support selection here; field holds the name as a string. test_only gives presence as
// a bool, so a missing key is false rather than an error.
Value select_field(const Value& target, const Value& field, bool test_only) {
  if (target.is_error()) return target;
  if (target.is_map()) {
    const Value* found = target.find(field);
    if (test_only) return Value::from_bool(found != nullptr);
    if (found == nullptr) return Value::error("no such key: " + std::string(field.text()));
    return *found;
  }
  return Value::error("type '" + std::string(kind_name(target.kind())) +
                      "' does not support field selection (field '" +
                      std::string(field.text()) + "')");
}

}  // namespace cel::detail
