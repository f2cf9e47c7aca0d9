/*
 * Builds the error messages shared by the codecs and implements the Input operations over two
 * sources. ValueInput walks an already built Value, moving `cur_` down into each element or member
 * and back to the container when the array or object ends, with a stack of frames for the open
 * ones. TextInput hands each call to a streaming reader and turns the reader's failures into
 * messages carrying the reader's position. Callers peek before reading, then loop on next_element
 * or next_key until `more` is false. Only the first error is kept, and a deferred message turns
 * into an error only when raise_deferred is called.
 */
#include "platform/json/input.hpp"

#include "platform/json/number.hpp"
#include "platform/json/writer.hpp"

namespace jsonio {

// --- messages ---

std::string describe(const Number& n) {
  // Each case writes the kind and an opening backtick, for example integer `42` or floating point
  // `1.5`, and the closing backtick is added after the switch.
  std::string out;
  switch (n.type) {
    case Number::Type::Unsigned:
      out = "integer `";
      append_unsigned(out, n.u);
      break;
    case Number::Type::Negative:
      out = "integer `";
      append_signed(out, n.i);
      break;
    case Number::Type::Float:
      out = "floating point `";
      append_double(out, n.d);
      break;
  }
  out.push_back('`');
  return out;
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string invalid_length(std::size_t count, std::string_view expected) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view met, std::string_view expected) {
  return "invalid value: " + std::string(met) + ", expected " + std::string(expected);
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string out = "unknown variant `";
  out.append(name);
  out.append("`, expected ");
  // With one name this reads "expected `a`"; with two or more it reads "expected one of `a`, `b`".
  if (names.size() != 1) out.append("one of ");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out.append(", ");
    out.push_back('`');
    out.append(names[i]);
    out.push_back('`');
  }
  return out;
}

// --- Input ---

void Input::set_error(std::string message) {
  // The first failure wins, so failures reported while the readers above unwind cannot overwrite
  // the message that says where reading first went wrong.
  if (error_.empty()) error_ = std::move(message);
}

bool Input::fail(std::string_view message) {
  set_error(std::string(message) + position());
  return false;
}

bool Input::fail_at(std::size_t mark, std::string_view message) {
  set_error(std::string(message) + position_at(mark));
  return false;
}

bool Input::invalid_type(const Number& met, std::string_view expected) {
  return fail("invalid type: " + describe(met) + ", expected " + std::string(expected));
}

// To describe what it found, this reads a scalar value and so consumes it. An array or object is
// only named and is left unread.
bool Input::invalid_type(std::string_view expected) {
  Kind kind;
  if (!peek(kind)) return false;
  std::string met;
  switch (kind) {
    case Kind::Null:
      met = "unit value";
      break;
    case Kind::Bool: {
      bool b;
      if (!read_bool(b)) return false;
      met = b ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Kind::Number: {
      Number n;
      if (!read_number(n)) return false;
      met = describe(n);
      break;
    }
    case Kind::String: {
      std::string_view s;
      if (!read_string(s)) return false;
      met = "string ";
      append_string_literal(met, s);
      break;
    }
    case Kind::Array:
      met = "sequence";
      break;
    case Kind::Object:
      met = "map";
      break;
  }
  return fail("invalid type: " + met + ", expected " + std::string(expected));
}

// Only the first deferred message is kept, with the position at which it was deferred.
// read_record_object calls raise_deferred after the whole record, so the message surfaces only if
// nothing failed earlier.
void Input::defer(std::string_view message) {
  if (deferred_.empty()) deferred_ = std::string(message) + position();
}

bool Input::raise_deferred() {
  if (deferred_.empty()) return true;
  set_error(std::move(deferred_));
  deferred_.clear();
  return false;
}

// --- ValueInput ---

bool ValueInput::peek(Kind& kind) {
  switch (cur_->type()) {
    case Value::value_t::boolean: kind = Kind::Bool; break;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: kind = Kind::Number; break;
    case Value::value_t::string: kind = Kind::String; break;
    case Value::value_t::array: kind = Kind::Array; break;
    case Value::value_t::object: kind = Kind::Object; break;
    // Any other type, null included, is reported as Null.
    default: kind = Kind::Null; break;
  }
  return true;
}

bool ValueInput::read_null() { return true; }

bool ValueInput::read_bool(bool& b) {
  b = cur_->get_ref<const Value::boolean_t&>();
  return true;
}

bool ValueInput::read_number(Number& n) {
  switch (cur_->type()) {
    case Value::value_t::number_unsigned:
      n.type = Number::Type::Unsigned;
      n.u = cur_->get_ref<const Value::number_unsigned_t&>();
      break;
    // A non-negative signed value is reported as Unsigned, so the integer codecs check it on a
    // single path. A stored 5 comes out as Unsigned 5; a stored -3 comes out as Negative -3.
    case Value::value_t::number_integer: {
      const std::int64_t i = cur_->get_ref<const Value::number_integer_t&>();
      if (i >= 0) {
        n.type = Number::Type::Unsigned;
        n.u = static_cast<std::uint64_t>(i);
      } else {
        n.type = Number::Type::Negative;
        n.i = i;
      }
      break;
    }
    default:
      n.type = Number::Type::Float;
      n.d = cur_->get_ref<const Value::number_float_t&>();
      break;
  }
  return true;
}

bool ValueInput::read_string(std::string_view& s) {
  s = cur_->get_ref<const Value::string_t&>();
  return true;
}

bool ValueInput::begin_array(std::size_t& size_hint) {
  // The hint is the exact element count, which read_vector uses to reserve room.
  size_hint = cur_->size();
  open_.push_back(Frame{cur_, 0, {}});
  return true;
}

// `cur_` points at the element just handed out. When the array is exhausted, `cur_` returns to the
// array itself and its frame is popped.
bool ValueInput::next_element(bool& more) {
  Frame& f = open_.back();
  const auto& arr = f.container->get_ref<const Value::array_t&>();
  if (f.index < arr.size()) {
    cur_ = &arr[f.index++];
    more = true;
  } else {
    cur_ = f.container;
    open_.pop_back();
    more = false;
  }
  return true;
}

bool ValueInput::end_record_array() {
  Frame& f = open_.back();
  const std::size_t size = f.container->size();
  cur_ = f.container;
  open_.pop_back();
  if (f.index < size) return fail(invalid_length(size, "fewer elements in array"));
  return true;
}

bool ValueInput::begin_object() {
  open_.push_back(Frame{cur_, 0, cur_->get_ref<const Value::object_t&>().begin()});
  return true;
}

// Members come in the container's own order, and a Value object cannot hold a key twice, so no
// duplicate is ever reported on this route.
bool ValueInput::next_key(bool& more, std::string_view& key) {
  Frame& f = open_.back();
  if (f.member != f.container->get_ref<const Value::object_t&>().end()) {
    key = f.member->first;
    cur_ = &f.member->second;
    ++f.member;
    more = true;
  } else {
    cur_ = f.container;
    open_.pop_back();
    more = false;
  }
  return true;
}

// Nothing needs consuming, because next_key and next_element move `cur_` directly to the next
// value.
bool ValueInput::skip() { return true; }

// Accepts either "name" or {"name": null}. With names {a, b}, the input {"b": null} gives index 1.
// On a failed lookup, find leaves `index` at names.size().
bool ValueInput::read_unit_variant(std::span<const std::string_view> names, std::size_t& index) {
  auto find = [&](std::string_view name) {
    for (index = 0; index < names.size(); ++index)
      if (names[index] == name) return true;
    return fail(unknown_variant(name, names));
  };
  if (cur_->is_string()) return find(cur_->get_ref<const Value::string_t&>());
  if (!cur_->is_object()) return invalid_type("string or map");
  const auto& obj = cur_->get_ref<const Value::object_t&>();
  if (obj.size() != 1) return fail(invalid_value("map", "map with a single key"));
  if (!find(obj.begin()->first)) return false;
  // `cur_` is moved to the member's value for a moment, so that invalid_type describes that value
  // rather than the object, and is then restored.
  const Value* outer = cur_;
  cur_ = &obj.begin()->second;
  const bool ok = cur_->is_null() || invalid_type("unit");
  cur_ = outer;
  return ok;
}

// --- TextInput ---

bool TextInput::syntax() {
  // The fault counts as a syntax fault only if it is the first error. The message is the reader's
  // own text followed by its location.
  if (error().empty()) syntax_fault_ = true;
  set_error(reader_.error() + reader_.where(reader_.error_offset()));
  return false;
}

bool TextInput::peek(Kind& kind) {
  if (!reader_.peek(kind)) return syntax();
  // Remembers where the value begins, for messages and for mark().
  mark_ = reader_.value_start();
  return true;
}

bool TextInput::read_null() { return reader_.read_null() || syntax(); }

bool TextInput::read_bool(bool& b) { return reader_.read_bool(b) || syntax(); }

bool TextInput::read_number(Number& n) { return reader_.read_number(n) || syntax(); }

bool TextInput::read_string(std::string_view& s) { return reader_.read_string(s) || syntax(); }

bool TextInput::begin_array(std::size_t& size_hint) {
  // The element count is not known before reading, so the hint is 0 and read_vector reserves
  // nothing.
  size_hint = 0;
  return reader_.begin_array() || syntax();
}

bool TextInput::next_element(bool& more) {
  if (!reader_.next_element(more)) return syntax();
  mark_ = reader_.token_start();
  // The `passed_` callback reports progress at most once every `step_` bytes, and only at the
  // start of an element.
  if (passed_ && more && mark_ >= next_pass_) {
    next_pass_ = mark_ + step_;
    passed_(mark_);
  }
  return true;
}

bool TextInput::end_record_array() { return reader_.close_array() || syntax(); }

bool TextInput::begin_object() { return reader_.begin_object() || syntax(); }

bool TextInput::next_key(bool& more, std::string_view& key) {
  if (!reader_.next_key(more, key)) return syntax();
  mark_ = reader_.token_start();
  return true;
}

bool TextInput::skip() { return reader_.skip() || syntax(); }

// The single-member object is walked by hand, so that each kind of malformed shape gets its own
// message.
bool TextInput::read_unit_variant(std::span<const std::string_view> names, std::size_t& index) {
  auto find = [&](std::string_view name) {
    for (index = 0; index < names.size(); ++index)
      if (names[index] == name) return true;
    return fail(unknown_variant(name, names));
  };
  Kind kind;
  if (!peek(kind)) return false;
  if (kind == Kind::String) {
    std::string_view name;
    return read_string(name) && find(name);
  }
  if (kind != Kind::Object) return fail("expected value");
  if (!reader_.open_object()) return syntax();
  int c = reader_.next_char();
  mark_ = reader_.offset();
  // The reader's failure is then recorded through syntax(), so it carries the reader's position.
  if (c < 0) return reader_.fail("EOF while parsing a value", reader_.offset()) || syntax();
  if (c == '}') return fail("expected value");
  if (c != '"') {
    // A member name that is not a string: the variant identifier is what
    // the reader finds there.
    return invalid_type("variant identifier");
  }
  std::string_view name;
  if (!read_string(name) || !find(name)) return false;
  c = reader_.next_char();
  if (c < 0) return reader_.fail("EOF while parsing an object", reader_.offset()) || syntax();
  if (c != ':') return reader_.fail("expected `:`", reader_.offset()) || syntax();
  reader_.advance();
  if (!peek(kind)) return false;
  // A unit variant's value must be null, so anything else is a type error on that value.
  if (kind != Kind::Null) return invalid_type("unit");
  if (!read_null()) return false;
  c = reader_.next_char();
  mark_ = reader_.offset();
  if (c < 0) return reader_.fail("EOF while parsing an object", reader_.offset()) || syntax();
  // A second member, or anything else before the closing brace, fails here.
  if (c != '}') return fail("expected value");
  reader_.close_object();
  return true;
}

bool TextInput::finish() { return reader_.finish() || syntax(); }

}  // namespace jsonio
