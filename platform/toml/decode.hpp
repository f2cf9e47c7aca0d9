// Table-driven decoding of TOML values (toml++ nodes) into plain records.
//
// Every configuration record of the program (the project configuration, the
// language configuration, the metric catalogue) is read by the same rules:
//
//  * a record is decoded from a table by key name, keys compared exactly
//    (byte for byte); entries are visited in key order;
//  * a record declares each field once, in order, as
//      - `field`     defaulted: absence keeps the value of `R{}`; a
//                    `std::optional` member stays unset;
//      - `defaulted` absence calls a function for the value (called only then);
//      - `required`  absence fails with "missing field `k`";
//    the declared order is the order of the key list in messages and the
//    order in which missing required fields are reported;
//  * a key that names no field is rejected ("unknown field `x`, expected …"),
//    skipped, or collected into a map (`rest`), as the record says;
//  * one field written twice in one table under two spellings (`aliases`)
//    fails with "duplicate field `k`";
//  * a value of the wrong kind fails with "invalid type: <found>, expected
//    <what>", for example "invalid type: sequence, expected a boolean".
//
// Every failure carries the key path from the decoded value down to the
// failing entry; `DecodeError::text` shows it on a second line:
//
//     unknown field `colour`, expected `path` or `enabled`
//     in `output.json`
//
// The path names the table that holds a rejected key, and the key itself for
// a value of the wrong kind. Nothing is partly decoded: `decode` returns a
// whole record or an error.
//
// Built-in decoders: std::string ("a string"; a date-time gives its TOML
// text), bool ("a boolean"), double ("f64"; an integer is converted; `finite`
// below also refuses infinities and NaN),
// std::int64_t ("i64"), std::uint32_t ("u32"), std::optional<T>,
// std::vector<T> ("a sequence"), std::map<std::string, T> ("a map", entries
// in byte order of keys), toml::table ("a map", copied whole). Records and
// enumerations join by a hook found next to the type (argument-dependent
// lookup); any other type may specialise `tomlio::Decoder<T>`.
//
// Usage:
//
//     struct Levels { bool functions = false; std::optional<std::string> label; };
//     enum class Scope { Node, Graph };
//     struct Metric { std::string formula; Scope scope = Scope::Node; Levels levels; };
//
//     // in the namespace of the types:
//     const tomlio::Record<Levels>& toml_record(tomlio::Tag<Levels>) {
//       static const auto record = tomlio::Record<Levels>("Levels", tomlio::UnknownKeys::Reject)
//                                      .field("functions", &Levels::functions)
//                                      .field("label", &Levels::label);
//       return record;
//     }
//     const tomlio::Enum<Scope>& toml_enum(tomlio::Tag<Scope>) {
//       static const tomlio::Enum<Scope> words({{"node", Scope::Node}, {"graph", Scope::Graph}});
//       return words;
//     }
//     const tomlio::Record<Metric>& toml_record(tomlio::Tag<Metric>) {
//       static const auto record = tomlio::Record<Metric>("Metric", tomlio::UnknownKeys::Skip)
//                                      .required("formula", &Metric::formula)
//                                      .field("scope", &Metric::scope)
//                                      .field("levels", &Metric::levels);
//       return record;
//     }
//
//     error::Result<Metric> m = tomlio::decode<Metric>(table);          // error text as above
//     tomlio::Status s = tomlio::decode_into(node, some_map);          // DecodeError with its path
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace tomlio {

// Why a decoding failed, and where.
class DecodeError {
 public:
  explicit DecodeError(std::string message) : message_(std::move(message)) {}

  // Puts a table key (or an array index) in front of the path: callers add
  // the key under which they decoded the failing value.
  DecodeError&& in_key(std::string_view key) &&;
  DecodeError&& in_index(std::size_t index) &&;

  const std::string& message() const { return message_; }
  // The dotted path, outermost key first ("output.json", "paths[2]"); empty
  // when the decoded value itself failed.
  std::string path() const;
  // The message, then "\nin `<path>`" when the path is not empty.
  std::string text() const;
  error::Error to_error() const { return error::Error(text()); }

  friend bool operator==(const DecodeError&, const DecodeError&) = default;

 private:
  std::string message_;
  std::vector<std::string> reversed_path_;  // innermost segment first
};

// The outcome of a decoder: nothing on success.
using Status = std::optional<DecodeError>;

// ---- Message helpers (the wording every decoder uses) ----

// The text in double quotes, as text::quoted writes it: backslash escapes
// for `"`, `\`, tab, line feed, carriage return and NUL, "\u{…}" for every
// other control, bidirectional or zero-width character ("\u{1b}",
// "\u{202e}"). Keys and words named in a message (an unknown field, the
// path of the error) are shown with their control characters escaped too.
std::string quoted(std::string_view text);
// What a value is, for "invalid type" messages: "map", "sequence",
// "string \"x\"", "integer `5`", "floating point `5.0`", "boolean `true`",
// "date-time `1979-05-27`".
std::string describe(const toml::node& found);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "no fields" when empty.
std::string one_of(std::span<const std::string_view> names);

DecodeError invalid_type(const toml::node& found, std::string_view expected);
// "invalid value: <found>, expected <what>": the right kind, a value outside
// what the field accepts.
DecodeError invalid_value(const toml::node& found, std::string_view expected);
DecodeError unknown_field(std::string_view key, std::span<const std::string_view> expected);
DecodeError unknown_variant(std::string_view word, std::span<const std::string_view> expected);
DecodeError missing_field(std::string_view key);
DecodeError duplicate_field(std::string_view key);

// ---- Decoders ----

template <class T>
struct Tag {};

template <class T, class = void>
struct Decoder;  // declared for every decodable T

template <class T>
Status decode_into(const toml::node& node, T& out) {
  return Decoder<T>::decode(node, out);
}

// Decodes a whole value; the error's text carries the key path.
template <class T>
error::Result<T> decode(const toml::node& node) {
  T out{};
  if (auto err = Decoder<T>::decode(node, out)) return err->to_error();
  return out;
}

template <>
struct Decoder<std::string> {
  static Status decode(const toml::node& node, std::string& out);
};
template <>
struct Decoder<bool> {
  static Status decode(const toml::node& node, bool& out);
};
template <>
struct Decoder<double> {
  static Status decode(const toml::node& node, double& out);
};
template <>
struct Decoder<std::int64_t> {
  static Status decode(const toml::node& node, std::int64_t& out);
};
template <>
struct Decoder<std::uint32_t> {
  static Status decode(const toml::node& node, std::uint32_t& out);
};
template <>
struct Decoder<toml::table> {
  static Status decode(const toml::node& node, toml::table& out);
};

template <class T>
struct Decoder<std::optional<T>> {
  static Status decode(const toml::node& node, std::optional<T>& out) {
    T value{};
    if (auto err = Decoder<T>::decode(node, value)) return err;
    out = std::move(value);
    return std::nullopt;
  }
};

template <class T>
struct Decoder<std::vector<T>> {
  static Status decode(const toml::node& node, std::vector<T>& out) {
    const toml::array* array = node.as_array();
    if (!array) return invalid_type(node, "a sequence");
    std::vector<T> items;
    items.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      T item{};
      if (auto err = Decoder<T>::decode((*array)[i], item)) return std::move(*err).in_index(i);
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return std::nullopt;
  }
};

// Decodes a table into a sorted map, each value by `decode_value`
// (Status(const toml::node&, T&)); a value that is not a table fails with
// the expectation `expecting`.
template <class T, class DecodeValue>
Status decode_map_with(const toml::node& node, std::map<std::string, T>& out, DecodeValue decode_value,
                       std::string_view expecting = "a map") {
  const toml::table* table = node.as_table();
  if (!table) return invalid_type(node, expecting);
  std::map<std::string, T> entries;
  for (const auto& [key, value] : *table) {
    T item{};
    if (auto err = decode_value(value, item)) return std::move(*err).in_key(key.str());
    entries.emplace_hint(entries.end(), std::string(key.str()), std::move(item));
  }
  out = std::move(entries);
  return std::nullopt;
}

template <class T>
struct Decoder<std::map<std::string, T>> {
  static Status decode(const toml::node& node, std::map<std::string, T>& out) {
    return decode_map_with(node, out, [](const toml::node& value, T& item) { return Decoder<T>::decode(value, item); },
                           "a map");
  }
};

// A number that must be finite, for `field_with` and the like: a double as
// its built-in decoder reads it, but infinity and NaN (TOML's inf and nan, an
// out-of-range literal) fail with "invalid value: floating point `inf`,
// expected a finite number". Works on double and std::optional<double>.
struct Finite {
  Status operator()(const toml::node& node, double& out) const;
  Status operator()(const toml::node& node, std::optional<double>& out) const;
};
inline constexpr Finite finite{};

// ---- Records ----

enum class UnknownKeys { Reject, Skip };

template <class R>
class Record {
 public:
  // `name` gives the expectation "struct <name>" of a value that is not a table.
  Record(std::string_view name, UnknownKeys unknown)
      : expecting_("struct " + std::string(name)), unknown_(unknown) {}

  // A defaulted field: absence keeps the member's value in `R{}`.
  template <class T>
  Record& field(std::string_view key, T R::*member) {
    return add(key, Presence::Defaulted, member_decoder(member), nullptr);
  }
  // A required field: absence fails with "missing field `key`".
  template <class T>
  Record& required(std::string_view key, T R::*member) {
    return add(key, Presence::Required, member_decoder(member), nullptr);
  }
  // A field whose default is computed, only when the key is absent.
  template <class T, class Make>
  Record& defaulted(std::string_view key, T R::*member, Make make) {
    return add(key, Presence::Defaulted, member_decoder(member),
               [member, make](R& record) { record.*member = make(); });
  }
  // A defaulted field read by its own decoder: Status(const toml::node&, T&).
  template <class T, class Decode>
  Record& field_with(std::string_view key, T R::*member, Decode decode) {
    return add(key, Presence::Defaulted, custom_decoder(member, decode), nullptr);
  }
  // A required field read by its own decoder.
  template <class T, class Decode>
  Record& required_with(std::string_view key, T R::*member, Decode decode) {
    return add(key, Presence::Required, custom_decoder(member, decode), nullptr);
  }
  // A field read by its own decoder whose default is computed when absent.
  template <class T, class Decode, class Make>
  Record& defaulted_with(std::string_view key, T R::*member, Decode decode, Make make) {
    return add(key, Presence::Defaulted, custom_decoder(member, decode),
               [member, make](R& record) { record.*member = make(); });
  }
  // Other spellings of the field declared last. In the key list of an
  // unknown-field message they stand before the field's own key.
  Record& aliases(std::initializer_list<std::string_view> others) {
    Field& last = fields_.back();
    last.names.insert(last.names.begin(), others.begin(), others.end());
    rebuild_expected();
    return *this;
  }
  // Every key that no field names is decoded as a T into this map, after all
  // fields (instead of being rejected or skipped).
  template <class T>
  Record& rest(std::map<std::string, T> R::*member) {
    rest_ = [member](const toml::table& table, const std::vector<std::string_view>& keys,
                     R& record) -> Status {
      auto& map = record.*member;
      for (std::string_view key : keys) {
        T item{};
        if (auto err = Decoder<T>::decode(*table.get(key), item)) return std::move(*err).in_key(key);
        map.insert_or_assign(std::string(key), std::move(item));
      }
      return std::nullopt;
    };
    return *this;
  }

  const std::string& expecting() const { return expecting_; }
  // Every accepted key in declared order, other spellings included.
  std::span<const std::string_view> keys() const { return expected_; }

  Status decode(const toml::node& node, R& out) const {
    const toml::table* table = node.as_table();
    if (!table) return invalid_type(node, expecting_);
    R record{};
    std::vector<bool> seen(fields_.size(), false);
    std::vector<std::string_view> others;
    for (const auto& [key, value] : *table) {
      const std::string_view name = key.str();
      const std::size_t index = find(name);
      if (index == fields_.size()) {
        if (rest_) {
          others.push_back(name);
        } else if (unknown_ == UnknownKeys::Reject) {
          return unknown_field(name, expected_);
        }
        continue;
      }
      if (seen[index]) return duplicate_field(fields_[index].names.back());
      seen[index] = true;
      if (auto err = fields_[index].decode(value, record)) return std::move(*err).in_key(name);
    }
    if (rest_ && !others.empty()) {
      if (auto err = rest_(*table, others, record)) return err;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (seen[i]) continue;
      const Field& field = fields_[i];
      if (field.presence == Presence::Required) return missing_field(field.names.back());
      if (field.fill_default) field.fill_default(record);
    }
    out = std::move(record);
    return std::nullopt;
  }

 private:
  enum class Presence { Defaulted, Required };
  using FieldDecode = std::function<Status(const toml::node&, R&)>;
  struct Field {
    std::vector<std::string_view> names;  // other spellings first, the key last
    Presence presence;
    FieldDecode decode;
    std::function<void(R&)> fill_default;
  };

  template <class T>
  static FieldDecode member_decoder(T R::*member) {
    return [member](const toml::node& node, R& record) -> Status {
      return Decoder<T>::decode(node, record.*member);
    };
  }

  template <class T, class Decode>
  static FieldDecode custom_decoder(T R::*member, Decode decode) {
    return [member, decode](const toml::node& node, R& record) -> Status { return decode(node, record.*member); };
  }

  Record& add(std::string_view key, Presence presence, FieldDecode decode,
              std::function<void(R&)> fill_default) {
    fields_.push_back(Field{{key}, presence, std::move(decode), std::move(fill_default)});
    rebuild_expected();
    return *this;
  }

  void rebuild_expected() {
    expected_.clear();
    for (const Field& field : fields_) expected_.insert(expected_.end(), field.names.begin(), field.names.end());
  }

  std::size_t find(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      for (std::string_view candidate : fields_[i].names) {
        if (candidate == name) return i;
      }
    }
    return fields_.size();
  }

  std::string expecting_;
  UnknownKeys unknown_;
  std::vector<Field> fields_;
  std::vector<std::string_view> expected_;
  std::function<Status(const toml::table&, const std::vector<std::string_view>&, R&)> rest_;
};

// ---- Enumerations ----

// A fixed list of words, each naming one value. A string must equal a word
// exactly; another word fails with "unknown variant `w`, expected …", a value
// of another kind with "invalid type: …, expected string only".
template <class E>
class Enum {
 public:
  Enum(std::initializer_list<std::pair<std::string_view, E>> words) : words_(words) {
    for (const auto& [word, value] : words_) names_.push_back(word);
  }
  // Also accepts the one-key table form { word = {} }, whose key names the
  // value.
  Enum& accept_table_form() {
    table_form_ = true;
    return *this;
  }

  Status decode(const toml::node& node, E& out) const {
    if (const auto* text = node.as_string()) return pick(text->get(), out);
    if (const toml::table* table = node.as_table(); table_form_ && table && table->size() == 1) {
      for (const auto& [key, value] : *table) {
        const toml::table* payload = value.as_table();
        if (!payload || !payload->empty()) return std::move(invalid_type(value, "unit variant")).in_key(key.str());
        return pick(key.str(), out);
      }
    }
    return invalid_type(node, "string only");
  }

  std::span<const std::string_view> words() const { return names_; }
  // The word of a value; empty when the value has none.
  std::string_view word(E value) const {
    for (const auto& [word, candidate] : words_) {
      if (candidate == value) return word;
    }
    return {};
  }

 private:
  Status pick(std::string_view text, E& out) const {
    for (const auto& [word, value] : words_) {
      if (word == text) {
        out = value;
        return std::nullopt;
      }
    }
    return unknown_variant(text, names_);
  }

  std::vector<std::pair<std::string_view, E>> words_;
  std::vector<std::string_view> names_;
  bool table_form_ = false;
};

// A type joins as a record when `toml_record(Tag<T>)` is declared next to it
// and returns a `const Record<T>&`; as an enumeration when `toml_enum(Tag<T>)`
// returns a `const Enum<T>&`.
template <class T>
  requires requires { toml_record(Tag<T>{}); }
struct Decoder<T, void> {
  static Status decode(const toml::node& node, T& out) { return toml_record(Tag<T>{}).decode(node, out); }
};
template <class T>
  requires requires { toml_enum(Tag<T>{}); }
struct Decoder<T, void> {
  static Status decode(const toml::node& node, T& out) { return toml_enum(Tag<T>{}).decode(node, out); }
};

}  // namespace tomlio
