/*
 * Implements Value's heap blocks, map keys, ordering, equality and rendering. Strings, bytes and
 * errors point through v_.p to a TextData, lists to a ListData and maps to a MapData, and
 * destroy() deletes each according to its kind. aux_ holds the left-out index plus one for a list
 * from list_without, or a packed fault and index for an unbound error. Maps keep their entries in
 * insertion order and, past eight entries, add an open-addressing index whose hash sends equal
 * numbers of any kind to one bucket. compare and equal_within treat int, uint and double as one
 * number line.
 */
#include "platform/cel/value.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/cel/chrono.hpp"

namespace cel {

// Duration and timestamp take their protobuf well-known type names; "unknown" is reached only for
// a value outside the enumerators.
std::string_view type_name(TypeId id) {
  switch (id) {
    case TypeId::kNullType: return "null_type";
    case TypeId::kBool: return "bool";
    case TypeId::kInt: return "int";
    case TypeId::kUint: return "uint";
    case TypeId::kDouble: return "double";
    case TypeId::kString: return "string";
    case TypeId::kBytes: return "bytes";
    case TypeId::kList: return "list";
    case TypeId::kMap: return "map";
    case TypeId::kType: return "type";
    case TypeId::kDuration: return "google.protobuf.Duration";
    case TypeId::kTimestamp: return "google.protobuf.Timestamp";
  }
  return "unknown";
}

// An error kind has no type of its own and maps to kNullType, which is why kind_name tests for
// errors first.
TypeId type_of(Kind kind) {
  switch (kind) {
    case Kind::kNull: return TypeId::kNullType;
    case Kind::kBool: return TypeId::kBool;
    case Kind::kInt: return TypeId::kInt;
    case Kind::kUint: return TypeId::kUint;
    case Kind::kDouble: return TypeId::kDouble;
    case Kind::kType: return TypeId::kType;
    case Kind::kDuration: return TypeId::kDuration;
    case Kind::kTimestamp: return TypeId::kTimestamp;
    case Kind::kString: return TypeId::kString;
    case Kind::kBytes: return TypeId::kBytes;
    case Kind::kList: return TypeId::kList;
    case Kind::kMap: return TypeId::kMap;
    case Kind::kError: return TypeId::kNullType;
  }
  return TypeId::kNullType;
}

std::string_view kind_name(Kind kind) {
  if (kind == Kind::kError) return "error";
  return type_name(type_of(kind));
}

// The new TextData is held through v_.p; destroy() deletes it for string, bytes and error kinds
// alike.
Value Value::text_value(Kind k, std::string text) {
  auto* data = new detail::TextData;
  data->text = std::move(text);
  Value v(k);
  v.v_.p = data;
  return v;
}

// aux_ packs the index above two fault bits: index 5 with a fault of value 1 gives (5 << 2) | 1 =
// 21. Keeping the index below 2^29 keeps the shifted result within a non-negative int32_t.
Value Value::unbound_error(std::string message, Fault fault, uint32_t index) {
  Value v = text_value(Kind::kError, std::move(message));
  // An index the bits cannot hold (no environment comes near) leaves the
  // error one of any other kind.
  if (index < (uint32_t{1} << 29)) v.aux_ = static_cast<int32_t>((index << 2) | static_cast<uint32_t>(fault));
  return v;
}

Value Value::from_list(std::vector<Value> items) {
  auto* data = new detail::ListData;
  data->items = std::move(items);
  Value v(Kind::kList);
  v.v_.p = data;
  return v;
}

Value Value::from_strings(std::span<const std::string> items) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (const auto& s : items) values.push_back(from_string(s));
  return from_list(std::move(values));
}

// Keys must be bool, int, uint or string, so a double key, even 1.0, or a null key makes the whole
// result an error. So does a key equal to an earlier one, including across numeric kinds, as 0 and
// 0u.
Value Value::from_map(std::vector<std::pair<Value, Value>> entries) {
  auto* data = new detail::MapData;
  Value v(Kind::kMap);
  v.v_.p = data;
  data->entries.reserve(entries.size());
  for (auto& [k, val] : entries) {
    if (!is_key_kind(k.kind())) {
      return error("unsupported key type " + std::string(kind_name(k.kind())) + " in map");
    }
    // The key is copied (a reference count), not moved: the message below
    // still needs it.
    if (!data->insert(k, std::move(val))) {
      return error("Failed with repeated key " + debug_string(k) + " in map");
    }
  }
  return v;
}

// A non-list, or an index at or past the end, comes back as given. The first removal from a full
// list copies the Value and so shares its block, marking aux_ with index + 1 so that 0 keeps
// meaning nothing left out: leaving out index 0 sets aux_ to 1.
Value Value::list_without(const Value& list, size_t index) {
  if (!list.is_list()) return list;
  const ListItems items = list.items();
  if (index >= items.size()) return list;
  if (list.aux_ == 0 && index < static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    Value v = list;
    v.aux_ = static_cast<int32_t>(index + 1);
    return v;
  }
  // Already less one item (or too long to mark): a block of its own.
  std::vector<Value> rest;
  // One slot fewer than the visible items, since the left-out one is skipped by the loop.
  rest.reserve(items.size() - 1);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i != index) rest.push_back(items[i]);
  }
  return from_list(std::move(rest));
}

// A non-list gives an empty view. Otherwise the view covers the whole block, and its second
// argument is the position to skip: aux_ 3 skips position 2, while aux_ 0 passes block.size(), a
// position past the end, so nothing is skipped.
ListItems Value::items() const {
  if (kind_ != Kind::kList) return {};
  const std::vector<Value>& block = static_cast<const detail::ListData*>(v_.p)->items;
  return ListItems(block, aux_ == 0 ? block.size() : static_cast<size_t>(aux_ - 1));
}

const detail::MapData& Value::map() const { return *static_cast<const detail::MapData*>(v_.p); }

detail::MapData* Value::mutable_map() { return static_cast<detail::MapData*>(v_.p); }

// Non-maps report 0 rather than reading v_.p as a MapData.
size_t Value::map_size() const { return kind_ == Kind::kMap ? map().entries.size() : 0; }

const Value* Value::find(const Value& key) const {
  if (kind_ != Kind::kMap) return nullptr;
  return map().find(key);
}

// Only the kinds with a heap block delete one; setting the kind to null afterwards means a later
// destroy() or read no longer treats v_.p as an owned block.
void Value::destroy() {
  switch (kind_) {
    case Kind::kString:
    case Kind::kBytes:
    case Kind::kError: delete static_cast<detail::TextData*>(v_.p); break;
    case Kind::kList: delete static_cast<detail::ListData*>(v_.p); break;
    case Kind::kMap: delete static_cast<detail::MapData*>(v_.p); break;
    default: break;
  }
  kind_ = Kind::kNull;
}

// Counts capacity, not size, so reserved but unused room is counted too: a string with capacity
// 1000 counts sizeof(TextData) + 1000. A map adds its entries and 4 bytes for each index slot;
// kinds without a block count 0.
uint64_t Value::block_bytes() const {
  switch (kind_) {
    case Kind::kString:
    case Kind::kBytes:
    case Kind::kError: {
      const auto* data = static_cast<const detail::TextData*>(v_.p);
      return sizeof(detail::TextData) + data->text.capacity();
    }
    case Kind::kList:
      return sizeof(detail::ListData) + sizeof(Value) * static_cast<const detail::ListData*>(v_.p)->items.capacity();
    case Kind::kMap: {
      const auto* data = static_cast<const detail::MapData*>(v_.p);
      return sizeof(detail::MapData) + sizeof(data->entries[0]) * data->entries.capacity() +
             sizeof(int32_t) * data->index.capacity();
    }
    default: return 0;
  }
}

// Doubles are refused as stored keys, although a whole double still finds an int or uint key in
// find.
bool is_key_kind(Kind kind) {
  return kind == Kind::kBool || kind == Kind::kInt || kind == Kind::kUint ||
         kind == Kind::kString;
}

// --- map keys -------------------------------------------------------------

namespace {

// Maps with up to 8 entries are searched by a linear scan; the ninth insert builds the hash index.
constexpr size_t kIndexThreshold = 8;

// A shift-xor, a multiply, then another shift-xor spread nearby bit patterns across the index.
size_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<size_t>(x);
}

// Numeric keys are compared as doubles when their kinds differ (an int
// above 2^53 equals the double it rounds to), so they hash by the double
// they convert to: 1, 1u and 1.0 meet, and so do 2^53+1 and 2^53 as a
// double. Ints that round alike only share a bucket. False when the key can
// match no map key (a fractional double, a list ...).
size_t number_hash(double d) {
  if (d == 0) d = 0;  // -0.0 meets 0
  return mix(std::bit_cast<uint64_t>(d));
}

// Bools get two fixed hashes, ints and uints hash through the double they convert to, and strings
// use std::hash over their text. A double hashes only when it is whole: 1.5 fails d == trunc(d)
// and returns false, so find answers nullptr without probing.
bool key_hash(const Value& key, size_t& out) {
  switch (key.kind()) {
    case Kind::kBool: out = key.as_bool() ? 0x1234567 : 0x7654321; return true;
    case Kind::kInt: out = number_hash(static_cast<double>(key.as_int())); return true;
    case Kind::kUint: out = number_hash(static_cast<double>(key.as_uint())); return true;
    case Kind::kDouble: {
      const double d = key.as_double();
      // Written as a negation so that NaN, which equals nothing, also returns false.
      if (!(d == std::trunc(d))) return false;
      out = number_hash(d);
      return true;
    }
    case Kind::kString: out = std::hash<std::string_view>()(key.text()); return true;
    default: return false;
  }
}

// Numbers of any kinds match when compare finds them equal, so 1u finds a stored 1 and 1.0 does
// too; other keys must share a kind and be bool or string, and any other kind never matches.
bool key_equals(const Value& stored, const Value& key) {
  if (stored.is_number() && key.is_number()) return compare(stored, key) == Order::kEqual;
  if (stored.kind() != key.kind()) return false;
  switch (key.kind()) {
    case Kind::kBool: return stored.as_bool() == key.as_bool();
    case Kind::kString: return stored.text() == key.text();
    default: return false;
  }
}

}  // namespace

namespace detail {

// Without an index, entries are scanned in insertion order. With one, probing moves one slot at a
// time and wraps with a mask, which works because the index size is a power of two; a -1 slot ends
// the search. The index stays at most half full, so an empty slot is always reached.
const Value* MapData::find(const Value& key) const {
  if (index.empty()) {
    for (const auto& [k, v] : entries) {
      if (key_equals(k, key)) return &v;
    }
    return nullptr;
  }
  size_t h = 0;
  if (!key_hash(key, h)) return nullptr;
  for (size_t i = probe_start(h);; i = (i + 1) & (index.size() - 1)) {
    int32_t slot = index[i];
    if (slot < 0) return nullptr;
    if (key_equals(entries[slot].first, key)) return &entries[slot].second;
  }
}

// A key already present is refused before anything is appended. Once there are more than 8
// entries, the index is rebuilt whenever its size is below twice the entry count, otherwise the
// new entry is probed in. For example, the ninth entry finds no index (size 0 < 18) and rebuilds
// it at 64 slots. The next rebuild happens at 33 entries (64 < 66), giving 256 slots.
bool MapData::insert(Value key, Value value) {
  if (find(key) != nullptr) return false;
  entries.emplace_back(std::move(key), std::move(value));
  if (entries.size() > kIndexThreshold) {
    if (index.size() < entries.size() * 2) {
      rebuild_index();
    } else {
      size_t h = 0;
      key_hash(entries.back().first, h);
      size_t i = probe_start(h);
      while (index[i] >= 0) i = (i + 1) & (index.size() - 1);
      index[i] = static_cast<int32_t>(entries.size() - 1);
    }
  }
  return true;
}

// Starting at 16, the size doubles until it is at least four times the entry count, so it stays a
// power of two: 9 entries need 36, giving 64. Every entry is then probed in again in order.
void MapData::rebuild_index() {
  size_t size = 16;
  while (size < entries.size() * 4) size *= 2;
  index.assign(size, -1);
  for (size_t e = 0; e < entries.size(); ++e) {
    size_t h = 0;
    key_hash(entries[e].first, h);
    size_t i = probe_start(h);
    while (index[i] >= 0) i = (i + 1) & (index.size() - 1);
    index[i] = static_cast<int32_t>(e);
  }
}

}  // namespace detail

// --- equality and ordering ------------------------------------------------

namespace {

// Uses only <, so the same code serves bools, integers and doubles; with NaN both tests fail and
// the result would be kEqual, which is why compare_doubles checks NaN first.
Order order_of(auto a, auto b) {
  if (a < b) return Order::kLess;
  if (b < a) return Order::kGreater;
  return Order::kEqual;
}

// An int or uint against a double compares as doubles (as the number line
// of doubles sees them: 2^63 - 1 and 2^63 meet).
Order compare_doubles(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return Order::kUnordered;
  return order_of(x, y);
}

Order compare_int_double(int64_t i, double d) { return compare_doubles(static_cast<double>(i), d); }

Order compare_uint_double(uint64_t u, double d) { return compare_doubles(static_cast<double>(u), d); }

// A negative int is below every uint, so -1 against 0u is kLess; otherwise the int is non-negative
// and converts to uint64_t without changing its value.
Order compare_int_uint(int64_t i, uint64_t u) {
  if (i < 0) return Order::kLess;
  return order_of(static_cast<uint64_t>(i), u);
}

// Turns the result of a comparison made with its arguments swapped back into the caller's order;
// kEqual and kUnordered read the same either way.
Order flip(Order o) {
  if (o == Order::kLess) return Order::kGreater;
  if (o == Order::kGreater) return Order::kLess;
  return o;
}

// a's kind picks the branch, and b is known to be a number; when b is the int or uint, the helper
// is called with b first and the result flipped.
Order compare_numbers(const Value& a, const Value& b) {
  switch (a.kind()) {
    case Kind::kInt:
      if (b.is_int()) return order_of(a.as_int(), b.as_int());
      if (b.is_uint()) return compare_int_uint(a.as_int(), b.as_uint());
      return compare_int_double(a.as_int(), b.as_double());
    case Kind::kUint:
      if (b.is_uint()) return order_of(a.as_uint(), b.as_uint());
      if (b.is_int()) return flip(compare_int_uint(b.as_int(), a.as_uint()));
      return compare_uint_double(a.as_uint(), b.as_double());
    default: {
      double d = a.as_double();
      if (b.is_double()) return compare_doubles(d, b.as_double());
      if (b.is_int()) return flip(compare_int_double(b.as_int(), d));
      return flip(compare_uint_double(b.as_uint(), d));
    }
  }
}

}  // namespace

// Numbers compare across kinds; any other pair must share a kind. Strings and bytes compare
// bytewise, which for UTF-8 text orders by code point. Durations and timestamps compare seconds,
// then nanos. Null, lists, maps, types and errors are kIncomparable.
Order compare(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) return compare_numbers(a, b);
  if (a.kind() != b.kind()) return Order::kIncomparable;
  switch (a.kind()) {
    case Kind::kBool: return order_of(a.as_bool(), b.as_bool());
    case Kind::kString:
    case Kind::kBytes: {
      int c = a.text().compare(b.text());
      return c < 0 ? Order::kLess : c > 0 ? Order::kGreater : Order::kEqual;
    }
    case Kind::kDuration:
    case Kind::kTimestamp:
      if (a.seconds() != b.seconds()) return order_of(a.seconds(), b.seconds());
      return order_of(a.nanos(), b.nanos());
    default: return Order::kIncomparable;
  }
}

namespace {

// Equality that takes one unit of `allowance` for each element or entry it
// compares and for each 64 bytes of text; false with `spent` set once the
// allowance would go below zero.
bool equal_within(const Value& a, const Value& b, uint64_t& allowance, bool& spent) {
  if (a.is_number() && b.is_number()) return compare_numbers(a, b) == Order::kEqual;
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::kNull: return true;
    case Kind::kBool: return a.as_bool() == b.as_bool();
    case Kind::kType: return a.as_type() == b.as_type();
    case Kind::kDuration:
    case Kind::kTimestamp: return a.seconds() == b.seconds() && a.nanos() == b.nanos();
    case Kind::kString:
    case Kind::kBytes:
    case Kind::kError: {
      const std::string_view x = a.text(), y = b.text();
      if (x.size() != y.size()) return false;
      // Charged only once the lengths match, and rounding down: 100 bytes cost 1 unit and 63 bytes
      // cost nothing.
      const uint64_t cost = x.size() / 64;
      if (cost > allowance) {
        spent = true;
        return false;
      }
      allowance -= cost;
      return x == y;
    }
    case Kind::kList: {
      auto x = a.items(), y = b.items();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        // One unit for each element pair, taken before recursing into it; the first unequal pair
        // ends the loop and its cost.
        if (allowance == 0) {
          spent = true;
          return false;
        }
        --allowance;
        if (!equal_within(x[i], y[i], allowance, spent)) return false;
      }
      return true;
    }
    // Each of a's keys is looked up in b, so entry order does not matter. With equal sizes and no
    // repeated keys in either map, finding every key of a with an equal value leaves b no extra
    // key.
    case Kind::kMap: {
      if (a.map_size() != b.map_size()) return false;
      for (const auto& [k, v] : a.map().entries) {
        if (allowance == 0) {
          spent = true;
          return false;
        }
        --allowance;
        const Value* other = b.find(k);
        if (other == nullptr || !equal_within(v, *other, allowance, spent)) return false;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool equals(const Value& a, const Value& b) {
  // With UINT64_MAX as the allowance, spent is not reached for any value that fits in memory, so
  // this is a plain yes or no.
  uint64_t unlimited = UINT64_MAX;
  bool spent = false;
  return equal_within(a, b, unlimited, spent);
}

// nullopt means the allowance ran out before an answer was known, unlike false. allowance is left
// reduced by what was used, so a caller can charge it.
std::optional<bool> equals_within(const Value& a, const Value& b, uint64_t& allowance) {
  bool spent = false;
  const bool equal = equal_within(a, b, allowance, spent);
  if (spent) return std::nullopt;
  return equal;
}

// --- rendering ------------------------------------------------------------

std::string format_double(double d) {
  // NaN and infinities get fixed names; any other value gets std::to_chars' shortest round-trip
  // text, which fits easily in 64 characters.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

namespace {

// Quotes, backslashes and the common control characters get letter escapes. Other control bytes
// and DEL become \x with two hex digits, and for bytes so does every byte from 0x80 up. In strings
// those high bytes pass through, so UTF-8 text stays readable.
void quote(std::string& out, std::string_view s, bool bytes) {
  static const char* hex = "0123456789abcdef";
  out += bytes ? "b\"" : "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f || (bytes && c >= 0x80)) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void render(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::kNull: out += "null"; break;
    case Kind::kBool: out += v.as_bool() ? "true" : "false"; break;
    case Kind::kInt: out += std::to_string(v.as_int()); break;
    case Kind::kUint: out += std::to_string(v.as_uint()) + "u"; break;
    case Kind::kDouble: {
      std::string d = format_double(v.as_double());
      // ".0" is added only when the text has no '.', no exponent 'e', and no 'I' or 'N' from +Inf
      // or NaN: 3 becomes "3.0", while "1e+20" is left as it is.
      if (d.find_first_of(".eIN") == std::string::npos) d += ".0";
      out += d;
      break;
    }
    case Kind::kType: out += type_name(v.as_type()); break;
    case Kind::kDuration: out += "duration(\"" + format_duration(v) + "\")"; break;
    case Kind::kTimestamp: out += "timestamp(\"" + format_timestamp(v) + "\")"; break;
    case Kind::kString: quote(out, v.text(), false); break;
    case Kind::kBytes: quote(out, v.text(), true); break;
    case Kind::kError:
      out += "error(";
      quote(out, v.text(), false);
      out += ')';
      break;
    case Kind::kList: {
      out += '[';
      bool first = true;
      for (const auto& e : v.items()) {
        if (!first) out += ", ";
        first = false;
        render(out, e);
      }
      out += ']';
      break;
    }
    case Kind::kMap: {
      out += '{';
      bool first = true;
      for (const auto& [k, e] : v.map().entries) {
        if (!first) out += ", ";
        first = false;
        render(out, k);
        out += ": ";
        render(out, e);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

// Builds the whole rendering in one string by recursion through lists and maps, keys before
// values, in entry order.
std::string debug_string(const Value& v) {
  std::string out;
  render(out, v);
  return out;
}

}  // namespace cel
