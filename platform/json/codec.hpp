// Records to and from JSON, described once. A record type R is made known
// by a function found by argument-dependent lookup,
//
//   const jsonio::RecordTable<R>& record_table(std::type_identity<R>);
//
// returning a table of its fields in declaration order: key, kind (required,
// optional, defaulted) and, through the member's type, how its value reads
// and writes. From that one table come the object form and the array form,
// both reading routes, the written form, and every message ("missing field
// `id`", "invalid length 2, expected struct GitInfo with 4 elements", ...).
//
// Field types are handled by Codec<T>: texts, booleans, unsigned and signed
// integers, doubles, std::optional, std::vector, std::map with text keys,
// enumerations written as their variant names (enum_names), and records.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/json/input.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"

namespace jsonio {

template <class T, class = void>
struct Codec;

// --- field tables ---

// How a field is read: required (must be there), optional (absent or null
// leave it empty), defaulted (absent takes the default; null is a type
// error), or both optional and defaulted (which differs from optional only
// in the array form, where a missing element then takes the default
// instead of failing).
enum class Presence : std::uint8_t { Required, Optional, Defaulted, OptionalDefaulted };

// When a field is written: always, when the optional is set, when the text
// or list is not empty, or when the value differs from its default.
enum class When : std::uint8_t { Always, Present, NotEmpty, NotDefault };

template <class R>
struct Field {
  std::string_view key;
  Presence presence = Presence::Required;
  bool (*read)(Input&, R&) = nullptr;
  void (*set_default)(R&) = nullptr;
  bool (*written)(const R&) = nullptr;  // null: always
  void (*write)(Emitter&, const R&) = nullptr;
};

template <class R>
struct RecordTable;

// Records that keep the keys they do not know as named values (graph nodes
// and edges): how such a member is read, how the values are cleared before
// reading, and how the record is written with its values among its fields.
template <class R>
struct Extras {
  bool (*read)(Input&, R&, std::string_view key) = nullptr;
  void (*clear)(R&) = nullptr;
  void (*write)(Emitter&, const R&, const RecordTable<R>&) = nullptr;
};

template <class R>
struct RecordTable {
  RecordTable(std::string_view name, std::vector<Field<R>> fields, bool array_form = true,
              Extras<R> extras = {})
      : fields(std::move(fields)), array_form(array_form), extras(extras) {
    assert(this->fields.size() <= 32 && "the reader tracks the fields met in 32 bits");
    struct_name = "struct " + std::string(name);
    array_name = struct_name + " with " + std::to_string(this->fields.size()) +
                 (this->fields.size() == 1 ? " element" : " elements");
    for (std::size_t i = 0; i < this->fields.size(); ++i) write_order.push_back(i);
    std::stable_sort(write_order.begin(), write_order.end(),
                     [&](std::size_t a, std::size_t b) { return this->fields[a].key < this->fields[b].key; });
  }

  int find(std::string_view key) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].key == key) return static_cast<int>(i);
    return -1;
  }

  std::vector<Field<R>> fields;       // declaration order
  bool array_form;                    // whether an array may stand for the record
  Extras<R> extras;                   // read and write of further named values
  std::string struct_name;            // "struct GitInfo"
  std::string array_name;             // "struct GitInfo with 4 elements"
  std::vector<std::size_t> write_order;  // field indices, keys in byte order
};

template <class R>
concept Record = requires { { record_table(std::type_identity<R>{}) }; };

namespace detail {

template <class>
struct member_traits;
template <class R, class T>
struct member_traits<T R::*> {
  using record = R;
  using type = T;
};

// Equal to the default (for a double, -0.0 equals 0.0).
template <class T>
bool is_default(const T& v) {
  return v == T{};
}

}  // namespace detail

// A field of record R bound to the member M: field<&GitInfo::branch>("branch").
template <auto M, When W = When::Always>
Field<typename detail::member_traits<decltype(M)>::record> field(std::string_view key,
                                                                   Presence presence = Presence::Required) {
  using R = typename detail::member_traits<decltype(M)>::record;
  using T = typename detail::member_traits<decltype(M)>::type;
  Field<R> f;
  f.key = key;
  f.presence = presence;
  f.read = [](Input& in, R& r) { return Codec<T>::read(in, r.*M); };
  f.set_default = [](R& r) { r.*M = T{}; };
  if constexpr (W == When::Present) f.written = [](const R& r) { return (r.*M).has_value(); };
  if constexpr (W == When::NotEmpty) f.written = [](const R& r) { return !(r.*M).empty(); };
  if constexpr (W == When::NotDefault) f.written = [](const R& r) { return !detail::is_default(r.*M); };
  f.write = [](Emitter& e, const R& r) { Codec<T>::write(e, r.*M); };
  return f;
}

// Whether a value has a JSON form of its own. A codec may say that some of
// its values have none (an attribute value that is not a finite number):
// such a value is left out where it is a member of a map or a record's
// named values, rather than written as null that would not read back.
template <class T>
bool has_json_form(const T& v) {
  if constexpr (requires { Codec<T>::has_json_form(v); }) return Codec<T>::has_json_form(v);
  else return true;
}

// --- reading and writing records ---

template <class R>
bool read_record_object(Input& in, R& r, const RecordTable<R>& t) {
  if (!in.begin_object()) return false;
  if (t.extras.clear) t.extras.clear(r);
  std::uint32_t seen = 0;
  while (true) {
    bool more;
    std::string_view key;
    if (!in.next_key(more, key)) return false;
    if (!more) break;
    const int i = t.find(key);
    if (i < 0) {
      if (t.extras.read) {
        if (!t.extras.read(in, r, key)) return false;
      } else if (!in.skip()) {
        return false;
      }
      continue;
    }
    const std::uint32_t bit = 1u << i;
    if (seen & bit) return in.fail(duplicate_field(t.fields[i].key));
    seen |= bit;
    if (!t.fields[i].read(in, r)) return false;
  }
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    if (seen & (1u << i)) continue;
    if (t.fields[i].presence == Presence::Required) return in.fail(missing_field(t.fields[i].key));
    t.fields[i].set_default(r);
  }
  return in.raise_deferred();
}

template <class R>
bool read_record_array(Input& in, R& r, const RecordTable<R>& t) {
  std::size_t hint;
  if (!in.begin_array(hint)) return false;
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    bool more;
    if (!in.next_element(more)) return false;
    if (!more) {
      // The array ran out: what follows takes its default or is missing.
      for (std::size_t j = i; j < t.fields.size(); ++j) {
        const Presence p = t.fields[j].presence;
        if (p != Presence::Defaulted && p != Presence::OptionalDefaulted)
          return in.fail(invalid_length(j, t.array_name));
        t.fields[j].set_default(r);
      }
      return true;
    }
    if (!t.fields[i].read(in, r)) return false;
  }
  return in.end_record_array();
}

template <class R>
bool read_record(Input& in, R& r, const RecordTable<R>& t) {
  Kind kind;
  if (!in.peek(kind)) return false;
  if (kind == Kind::Object) return read_record_object(in, r, t);
  if (kind == Kind::Array && t.array_form) return read_record_array(in, r, t);
  return in.invalid_type(t.struct_name);
}

template <class R>
void write_record(Emitter& e, const R& r, const RecordTable<R>& t) {
  if (t.extras.write) {
    t.extras.write(e, r, t);
    return;
  }
  e.begin_object();
  for (std::size_t i : t.write_order) {
    const Field<R>& f = t.fields[i];
    if (f.written && !f.written(r)) continue;
    e.key(f.key);
    f.write(e, r);
  }
  e.end_object();
}

// Writes a record whose named values (`extras`, keyed in byte order) sit
// among its fixed keys, all in byte order. A value named like one of the
// fixed keys is never written, whether or not that field is: the fixed
// field owns its key, so reading the text back cannot mistake the value for
// the field.
template <class R, class Map>
void write_record_with_extras(Emitter& e, const R& r, const RecordTable<R>& t, const Map& extras) {
  e.begin_object();
  auto it = extras.begin();
  const auto end = extras.end();
  using V = typename Map::mapped_type;
  for (std::size_t i : t.write_order) {
    const Field<R>& f = t.fields[i];
    for (; it != end && std::string_view(it->first) < f.key; ++it) {
      if (!has_json_form(it->second)) continue;
      e.key(it->first);
      Codec<V>::write(e, it->second);
    }
    if (it != end && std::string_view(it->first) == f.key) ++it;
    if (f.written && !f.written(r)) continue;
    e.key(f.key);
    f.write(e, r);
  }
  for (; it != end; ++it) {
    if (!has_json_form(it->second)) continue;
    e.key(it->first);
    Codec<V>::write(e, it->second);
  }
  e.end_object();
}

template <Record R>
struct Codec<R> {
  static bool read(Input& in, R& r) { return read_record(in, r, record_table(std::type_identity<R>{})); }
  static void write(Emitter& e, const R& r) { write_record(e, r, record_table(std::type_identity<R>{})); }
};

// --- scalars ---

template <>
struct Codec<std::string> {
  static bool read(Input& in, std::string& out) {
    Kind kind;
    if (!in.peek(kind)) return false;
    if (kind != Kind::String) return in.invalid_type("a string");
    std::string_view s;
    if (!in.read_string(s)) return false;
    out.assign(s);
    return true;
  }
  static void write(Emitter& e, const std::string& s) { e.string(s); }
};

template <>
struct Codec<bool> {
  static bool read(Input& in, bool& out) {
    Kind kind;
    if (!in.peek(kind)) return false;
    if (kind != Kind::Bool) return in.invalid_type("a boolean");
    return in.read_bool(out);
  }
  static void write(Emitter& e, bool b) { e.boolean(b); }
};

namespace detail {

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else return "integer";
}

}  // namespace detail

// Integers: a JSON integer in the type's range. A number with a fraction
// or an exponent is a type error; an integer out of range an invalid value.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool read(Input& in, T& out) {
    constexpr std::string_view name = detail::integer_name<T>();
    Kind kind;
    if (!in.peek(kind)) return false;
    if (kind != Kind::Number) return in.invalid_type(name);
    Number n;
    if (!in.read_number(n)) return false;
    switch (n.type) {
      case Number::Type::Float:
        return in.invalid_type(n, name);
      case Number::Type::Unsigned:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return in.fail(invalid_value(describe(n), name));
        out = static_cast<T>(n.u);
        return true;
      case Number::Type::Negative:
        if constexpr (std::is_unsigned_v<T>) {
          return in.fail(invalid_value(describe(n), name));
        } else {
          if (n.i < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
            return in.fail(invalid_value(describe(n), name));
          out = static_cast<T>(n.i);
          return true;
        }
    }
    return false;
  }
  static void write(Emitter& e, T v) {
    if constexpr (std::is_unsigned_v<T>) e.unsigned_integer(v);
    else e.signed_integer(v);
  }
};

// A double: any JSON number.
template <>
struct Codec<double> {
  static bool read(Input& in, double& out) {
    Kind kind;
    if (!in.peek(kind)) return false;
    if (kind != Kind::Number) return in.invalid_type("f64");
    Number n;
    if (!in.read_number(n)) return false;
    switch (n.type) {
      case Number::Type::Unsigned: out = static_cast<double>(n.u); break;
      case Number::Type::Negative: out = static_cast<double>(n.i); break;
      case Number::Type::Float: out = n.d; break;
    }
    return true;
  }
  static void write(Emitter& e, double d) { e.floating(d); }
};

// --- enumerations ---

// An enumeration E is made known by a function found by argument-dependent
// lookup: std::span<const std::string_view> enum_names(std::type_identity<E>),
// its variant names in declaration order (the enumerators 0, 1, 2, ...).
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { { enum_names(std::type_identity<E>{}) }; };

template <NamedEnum E>
struct Codec<E> {
  static bool read(Input& in, E& out) {
    const auto names = enum_names(std::type_identity<E>{});
    std::size_t index;
    if (!in.read_unit_variant(names, index)) return false;
    out = static_cast<E>(index);
    return true;
  }
  static void write(Emitter& e, E v) { e.string(enum_names(std::type_identity<E>{})[static_cast<std::size_t>(v)]); }
};

// --- containers ---

// Optional: null (or, in a record, an absent key) leaves it empty; written
// as null when empty (records leave such keys out instead).
template <class T>
struct Codec<std::optional<T>> {
  static bool read(Input& in, std::optional<T>& out) {
    Kind kind;
    if (!in.peek(kind)) return false;
    if (kind == Kind::Null) {
      out.reset();
      return in.read_null();
    }
    if (!out) out.emplace();
    return Codec<T>::read(in, *out);
  }
  static void write(Emitter& e, const std::optional<T>& v) {
    if (v) Codec<T>::write(e, *v);
    else e.null();
  }
};

// Lists reserve their room up front where the length is known, but never
// more than 1 MiB of it; past that they grow as elements come.
inline constexpr std::size_t kReserveLimitBytes = std::size_t{1} << 20;

// A sequence as a JSON array: read_vector clears `out` and reads each
// element, handing it to `read_one(element, at)` once it is read, `at`
// being where it begins (Input::mark), and stops where that returns false;
// write_vector writes the elements in order.
template <class T, class Each>
bool read_vector(Input& in, std::vector<T>& out, Each&& read_one) {
  Kind kind;
  if (!in.peek(kind)) return false;
  if (kind != Kind::Array) return in.invalid_type("a sequence");
  std::size_t hint;
  if (!in.begin_array(hint)) return false;
  out.clear();
  out.reserve(std::min(hint, kReserveLimitBytes / sizeof(T)));
  while (true) {
    bool more;
    if (!in.next_element(more)) return false;
    if (!more) return true;
    const std::size_t at = in.mark();
    out.emplace_back();
    if (!Codec<T>::read(in, out.back())) return false;
    if (!read_one(out.back(), at)) return false;
  }
}
template <class T>
void write_vector(Emitter& e, const std::vector<T>& v) {
  e.begin_array();
  for (const T& x : v) Codec<T>::write(e, x);
  e.end_array();
}

template <class T>
struct Codec<std::vector<T>> {
  static bool read(Input& in, std::vector<T>& out) {
    return read_vector(in, out, [](T&, std::size_t) { return true; });
  }
  static void write(Emitter& e, const std::vector<T>& v) { write_vector(e, v); }
};

// A map with text keys as a JSON object, for any map type M of values V:
// read_map_object clears `out` and hands each key to `entry(key)`, which
// reads the value that follows; write_map_object writes the entries in the
// map's order, leaving out values without a JSON form.
template <class M, class Entry>
bool read_map_object(Input& in, M& out, Entry&& entry) {
  Kind kind;
  if (!in.peek(kind)) return false;
  if (kind != Kind::Object) return in.invalid_type("a map");
  if (!in.begin_object()) return false;
  out.clear();
  while (true) {
    bool more;
    std::string_view key;
    if (!in.next_key(more, key)) return false;
    if (!more) return true;
    if (!entry(key)) return false;
  }
}

template <class V, class M>
void write_map_object(Emitter& e, const M& m) {
  e.begin_object();
  for (const auto& [k, v] : m) {
    if (!has_json_form(v)) continue;
    e.key(k);
    Codec<V>::write(e, v);
  }
  e.end_object();
}

// Maps with text keys: a JSON object. A key given twice is refused as a
// record's field given twice is ("duplicate field `k`"): which of the two
// holds would depend on the reader. (The value route never sees one.)
template <class T>
struct Codec<std::map<std::string, T>> {
  static bool read(Input& in, std::map<std::string, T>& out) {
    return read_map_object(in, out, [&](std::string_view key) {
      typename std::map<std::string, T>::iterator it;
      if (out.empty() || std::string_view(out.rbegin()->first) < key) {
        it = out.emplace_hint(out.end(), std::string(key), T{});
      } else {
        bool fresh;
        std::tie(it, fresh) = out.try_emplace(std::string(key));
        if (!fresh) return in.fail(duplicate_field(key));
      }
      return Codec<T>::read(in, it->second);
    });
  }
  static void write(Emitter& e, const std::map<std::string, T>& m) { write_map_object<T>(e, m); }
};

// --- whole documents ---

// T from a generic value (the value route).
template <class T>
error::Result<T> from_value(const Value& value) {
  ValueInput in(value);
  T out{};
  if (!Codec<T>::read(in, out)) return error::Error(in.error());
  return out;
}

// T from JSON text (the text route); only whitespace may follow.
template <class T>
error::Result<T> from_text(std::string_view text) {
  TextInput in(text);
  T out{};
  if (!Codec<T>::read(in, out) || !in.finish()) return error::Error(in.error());
  return out;
}

template <class T>
void emit_as(const T& v, Emitter& e) {
  Codec<T>::write(e, v);
}

// T as a generic value.
template <class T>
Value to_value(const T& v) {
  ValueBuilder b;
  Codec<T>::write(b, v);
  return b.take();
}

// T as text.
template <class T>
std::string to_text(const T& v, Style style) {
  std::string out;
  TextWriter w(out, style);
  Codec<T>::write(w, v);
  return out;
}

}  // namespace jsonio
