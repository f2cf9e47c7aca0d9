/*
 * Builds the messages for configuration values that do not fit, and decodes TOML nodes into
 * scalars. A DecodeError starts with a message from invalid_type, invalid_value, unknown_field and
 * the like, all of which render the found node with describe. As the error travels out through
 * nested decoders, each level adds its key or index with in_key or in_index, and text() appends
 * the collected path. Each Decoder specialization returns an empty Status on success and writes
 * out only then.
 */
#include "platform/toml/decode.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/text/escape.hpp"

namespace tomlio {

// Called on an rvalue as the error passes outward, so the innermost segment is pushed first; the
// error is then moved on to the caller.
DecodeError&& DecodeError::in_key(std::string_view key) && {
  reversed_path_.emplace_back(key);
  return std::move(*this);
}

DecodeError&& DecodeError::in_index(std::size_t index) && {
  reversed_path_.push_back("[" + std::to_string(index) + "]");
  return std::move(*this);
}

// Walks the segments from outermost to innermost and joins keys with dots but indexes without.
// Pushes of [2], paths and build give build.paths[2], with each segment passed through
// text::append_escaped.
std::string DecodeError::path() const {
  std::string out;
  for (auto it = reversed_path_.rbegin(); it != reversed_path_.rend(); ++it) {
    if (!out.empty() && !it->starts_with('[')) out += '.';
    text::append_escaped(out, *it);
  }
  return out;
}

std::string DecodeError::text() const {
  if (reversed_path_.empty()) return message_;
  return message_ + "\nin `" + path() + "`";
}

std::string quoted(std::string_view text) { return text::quoted(text); }

namespace {

// A float as "floating point `…`" shows it: the shortest text that reads
// back, always with a decimal point, never in exponent form.
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // to_chars in fixed form gives the shortest digits that read back. 1.0 comes out as 1 and gets
  // .0 appended, and 1e20 becomes 100000000000000000000.0. 400 bytes hold the fixed form of any
  // finite double.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string out(buffer, ec == std::errc() ? end : buffer);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A date, time or date-time as its TOML text, or nothing for other kinds.
std::optional<std::string> date_time_text(const toml::node& node) {
  // Each of the three kinds is rendered by the stream operator of its toml value type.
  if (const auto* v = node.as_date()) return streamed(v->get());
  if (const auto* v = node.as_time()) return streamed(v->get());
  if (const auto* v = node.as_date_time()) return streamed(v->get());
  return std::nullopt;
}

// A key or a word of the configuration between backticks, its control
// characters escaped.
std::string ticked(std::string_view word) { return "`" + text::escape_controls(word) + "`"; }

}  // namespace

std::string describe(const toml::node& found) {
  // Maps each node kind to the words used after "invalid type:" or "invalid value:", giving the
  // value itself for scalars; a none node is described as nothing.
  switch (found.type()) {
    case toml::node_type::table: return "map";
    case toml::node_type::array: return "sequence";
    case toml::node_type::string: return "string " + tomlio::quoted(found.as_string()->get());
    case toml::node_type::integer: return "integer `" + std::to_string(found.as_integer()->get()) + "`";
    case toml::node_type::floating_point: return "floating point `" + float_text(found.as_floating_point()->get()) + "`";
    case toml::node_type::boolean: return found.as_boolean()->get() ? "boolean `true`" : "boolean `false`";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time: return "date-time `" + date_time_text(found).value_or("") + "`";
    case toml::node_type::none: break;
  }
  return "nothing";
}

std::string one_of(std::span<const std::string_view> names) {
  auto tick = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  // Puts backticks around each name without escaping it. One name stands alone, two are joined
  // with or, and three or more read as one of `a`, `b`, `c`.
  switch (names.size()) {
    case 0: return "no fields";
    case 1: return tick(names[0]);
    case 2: return tick(names[0]) + " or " + tick(names[1]);
    default: break;
  }
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += tick(names[i]);
  }
  return out;
}

DecodeError invalid_type(const toml::node& found, std::string_view expected) {
  return DecodeError("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

DecodeError invalid_value(const toml::node& found, std::string_view expected) {
  return DecodeError("invalid value: " + describe(found) + ", expected " + std::string(expected));
}

DecodeError unknown_field(std::string_view key, std::span<const std::string_view> expected) {
  // An empty list gets its own wording instead of "expected no fields".
  if (expected.empty()) return DecodeError("unknown field " + ticked(key) + ", there are no fields");
  return DecodeError("unknown field " + ticked(key) + ", expected " + one_of(expected));
}

DecodeError unknown_variant(std::string_view word, std::span<const std::string_view> expected) {
  return DecodeError("unknown variant " + ticked(word) + ", expected " + one_of(expected));
}

DecodeError missing_field(std::string_view key) { return DecodeError("missing field " + ticked(key)); }

DecodeError duplicate_field(std::string_view key) { return DecodeError("duplicate field " + ticked(key)); }

Status Decoder<std::string>::decode(const toml::node& node, std::string& out) {
  // A date, time or date-time node also decodes to a string, as its TOML text, so such a field may
  // be written without quotes.
  if (const auto* text = node.as_string()) {
    out = text->get();
    return std::nullopt;
  }
  if (auto text = date_time_text(node)) {
    out = std::move(*text);
    return std::nullopt;
  }
  return invalid_type(node, "a string");
}

Status Decoder<bool>::decode(const toml::node& node, bool& out) {
  const auto* flag = node.as_boolean();
  if (!flag) return invalid_type(node, "a boolean");
  out = flag->get();
  return std::nullopt;
}

Status Decoder<double>::decode(const toml::node& node, double& out) {
  if (const auto* number = node.as_floating_point()) {
    out = number->get();
    return std::nullopt;
  }
  // An integer decodes to a double too, so 3 and 3.0 are both accepted.
  if (const auto* number = node.as_integer()) {
    out = static_cast<double>(number->get());
    return std::nullopt;
  }
  return invalid_type(node, "f64");
}

Status Decoder<std::int64_t>::decode(const toml::node& node, std::int64_t& out) {
  const auto* number = node.as_integer();
  if (!number) return invalid_type(node, "i64");
  out = number->get();
  return std::nullopt;
}

Status Decoder<std::uint32_t>::decode(const toml::node& node, std::uint32_t& out) {
  const auto* number = node.as_integer();
  if (!number) return invalid_type(node, "u32");
  const std::int64_t value = number->get();
  // A node of the wrong kind is an invalid type. A negative integer or one above 4294967295 is an
  // invalid value.
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return invalid_value(node, "u32");
  }
  out = static_cast<std::uint32_t>(value);
  return std::nullopt;
}

Status Finite::operator()(const toml::node& node, double& out) const {
  double value = 0.0;
  if (auto err = Decoder<double>::decode(node, value)) return err;
  // Runs the plain double decoding first, so an integer is accepted and converted; then NaN and
  // infinities are rejected and out is left unchanged.
  if (!std::isfinite(value)) return invalid_value(node, "a finite number");
  out = value;
  return std::nullopt;
}

Status Finite::operator()(const toml::node& node, std::optional<double>& out) const {
  double value = 0.0;
  if (auto err = (*this)(node, value)) return err;
  out = value;
  return std::nullopt;
}

Status Decoder<toml::table>::decode(const toml::node& node, toml::table& out) {
  const toml::table* table = node.as_table();
  if (!table) return invalid_type(node, "a map");
  out = *table;
  return std::nullopt;
}

}  // namespace tomlio
