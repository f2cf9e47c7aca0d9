/*
 * Turns JSON events into output. append_string_literal escapes strings by byte class, TextWriter
 * lays events out as pretty or compact text, ValueBuilder assembles a Value from the same events,
 * and emit replays a Value as events onto either of them. TextWriter tracks the depth, whether the
 * open container is still empty and whether a key awaits its value, and can hand finished text off
 * before keys.
 */
#include "platform/json/writer.hpp"

#include <array>
#include <cmath>

#include "platform/json/number.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/prefilter.hpp"
#include "platform/text/utf8.hpp"

namespace jsonio {
namespace {

// 0: copied as is; 1: escaped (the C0 controls and DEL, which JSON would
// let through raw, `"` and `\`); 2: first byte of a multi-byte sequence
// that cannot be a hidden character; 3: first byte of one that may be
// (text::kHiddenLeadBytes), read whole to tell. Accented Latin, Greek,
// Cyrillic and most CJK never take the slower look.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  t[0x7f] = 1;
  t['"'] = 1;
  t['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = text::kHiddenLeadBytes[c] ? 3 : 2;
  return t;
}();

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, std::uint32_t unit) {
  const char u[6] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15]};
  out.append(u, 6);
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\b': out.append("\\b"); return;
    case '\f': out.append("\\f"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default: append_u_escape(out, c);
  }
}

// A hidden character as JSON writes it: "\u" and four hex digits, a pair
// of surrogates above U+FFFF.
void append_hidden(std::string& out, char32_t cp) {
  if (cp <= 0xFFFF) {
    append_u_escape(out, cp);
    return;
  }
  // Surrogate pair: for U+E0041, v is 0xD0041, the high unit is 0xD800 + 0x340 = 0xDB40 and the
  // low unit is 0xDC00 + 0x41 = 0xDC41.
  const std::uint32_t v = cp - 0x10000;
  append_u_escape(out, 0xD800 + (v >> 10));
  append_u_escape(out, 0xDC00 + (v & 0x3FF));
}

}  // namespace

void append_string_literal(std::string& out, std::string_view s) {
  out.push_back('"');
  const std::size_t n = s.size();
  // run marks the start of the stretch not yet copied. Plain bytes and unescaped multi-byte
  // sequences only advance i, so each stretch is appended in one go.
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::uint8_t cls = kByteClass[c];
    if (cls == 0) {
      ++i;
      continue;
    }
    if (cls >= 2) {
      const std::size_t len = text::sequence_length(s, i);
      if (len != 0) {
        // Only class 3 leads are decoded; for class 2, cp stays 0, which the next test treats as
        // not hidden.
        const char32_t cp = cls == 3 ? text::decode_at(s, i, len) : 0;
        if (cp == 0 || !text::is_hidden(cp)) {
          i += len;
          continue;
        }
        out.append(s.data() + run, i - run);
        append_hidden(out, cp);
        i += len;
        run = i;
        continue;
      }
    }
    // Reached for an ASCII byte that needs escaping, or for an invalid sequence (len 0).
    out.append(s.data() + run, i - run);
    if (cls == 1) {
      append_escape(out, c);
      ++i;
    } else {
      out.append(text::kReplacement);
      // One U+FFFD for each maximal invalid subpart: in E2 82 41 80, the cut-short E2 82 becomes
      // one replacement, A is kept, and 80 becomes another.
      i += text::invalid_subpart_length(s, i);
    }
    run = i;
  }
  out.append(s.data() + run, n - run);
  out.push_back('"');
}

// --- TextWriter ---

void TextWriter::newline_indent(int depth) {
  out_.push_back('\n');
  out_.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void TextWriter::before_value() {
  // key has already written the comma and the indentation, so the value follows the colon
  // directly.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!first_) out_.push_back(',');
  if (pretty_) newline_indent(depth_);
  first_ = false;
}

void TextWriter::begin_object() {
  before_value();
  out_.push_back('{');
  ++depth_;
  first_ = true;
}

void TextWriter::key(std::string_view key) {
  // Draining only here, before a key's separator, makes each piece end just after a complete value
  // or an opening brace, never inside a token.
  if (drain_ && out_.size() >= chunk_) {
    drain_(out_);
    out_.clear();
  }
  if (!first_) out_.push_back(',');
  if (pretty_) newline_indent(depth_);
  first_ = false;
  append_string_literal(out_, key);
  if (pretty_) out_.append(": ");
  else out_.push_back(':');
  after_key_ = true;
}

void TextWriter::end_object() {
  // The depth drops first, so the closing brace lines up with its opener. A container that is
  // still untouched (first_ true) closes as {} with no newline.
  --depth_;
  if (pretty_ && !first_) newline_indent(depth_);
  out_.push_back('}');
  // The closed container is now a written element of its parent, so the parent's next member gets
  // a comma.
  first_ = false;
}

void TextWriter::begin_array() {
  before_value();
  out_.push_back('[');
  ++depth_;
  first_ = true;
}

void TextWriter::end_array() {
  --depth_;
  if (pretty_ && !first_) newline_indent(depth_);
  out_.push_back(']');
  first_ = false;
}

void TextWriter::null() {
  before_value();
  out_.append("null");
}

void TextWriter::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
}

void TextWriter::signed_integer(std::int64_t i) {
  before_value();
  append_signed(out_, i);
}

void TextWriter::unsigned_integer(std::uint64_t u) {
  before_value();
  append_unsigned(out_, u);
}

void TextWriter::floating(double d) {
  before_value();
  append_double(out_, d);
}

void TextWriter::string(std::string_view s) {
  before_value();
  append_string_literal(out_, s);
}

// --- ValueBuilder ---

Value& ValueBuilder::slot() {
  // With nothing open, the value becomes the root and replaces any earlier top-level value.
  if (open_.empty()) return root_;
  Value& top = *open_.back();
  if (top.is_array()) {
    auto& arr = top.get_ref<Value::array_t&>();
    // The pointers in open_ stay valid: nothing is appended to a parent array while a child in it
    // is open, and map elements never move.
    arr.emplace_back();
    return arr.back();
  }
  auto& obj = top.get_ref<Value::object_t&>();
  Value& v = obj[key_];
  // Reset so that a repeated key replaces the earlier value rather than building on it.
  v = nullptr;
  return v;
}

void ValueBuilder::begin_object() {
  Value& v = slot();
  v = Value::object();
  open_.push_back(&v);
}

void ValueBuilder::key(std::string_view key) { key_.assign(key); }

void ValueBuilder::end_object() { open_.pop_back(); }

void ValueBuilder::begin_array() {
  Value& v = slot();
  v = Value::array();
  open_.push_back(&v);
}

void ValueBuilder::end_array() { open_.pop_back(); }

void ValueBuilder::null() { slot() = nullptr; }

void ValueBuilder::boolean(bool b) { slot() = b; }

void ValueBuilder::signed_integer(std::int64_t i) { slot() = i; }

void ValueBuilder::unsigned_integer(std::uint64_t u) { slot() = u; }

void ValueBuilder::floating(double d) {
  // Non-finite numbers become null, the same way TextWriter writes them.
  if (std::isfinite(d)) slot() = d;
  else slot() = nullptr;
}

void ValueBuilder::string(std::string_view s) {
  // Hidden characters are stored as they are; they are escaped only when the value is written as
  // text.
  if (text::is_valid_utf8(s)) slot() = std::string(s);
  else slot() = text::repair_utf8(s);
}

// --- generic values ---

void emit(const Value& value, Emitter& out) {
  switch (value.type()) {
    case Value::value_t::null:
    // discarded, like binary below, has no JSON text, so both are emitted as null.
    case Value::value_t::discarded:
      out.null();
      return;
    case Value::value_t::boolean:
      out.boolean(value.get_ref<const Value::boolean_t&>());
      return;
    case Value::value_t::number_integer:
      out.signed_integer(value.get_ref<const Value::number_integer_t&>());
      return;
    case Value::value_t::number_unsigned:
      out.unsigned_integer(value.get_ref<const Value::number_unsigned_t&>());
      return;
    case Value::value_t::number_float:
      out.floating(value.get_ref<const Value::number_float_t&>());
      return;
    case Value::value_t::string:
      out.string(value.get_ref<const Value::string_t&>());
      return;
    case Value::value_t::binary:
      out.null();
      return;
    case Value::value_t::array:
      out.begin_array();
      for (const Value& v : value.get_ref<const Value::array_t&>()) emit(v, out);
      out.end_array();
      return;
    case Value::value_t::object:
      out.begin_object();
      // Objects are std::maps, so keys come out in ascending byte order; TextWriter writes them in
      // the order given.
      for (const auto& [k, v] : value.get_ref<const Value::object_t&>()) {
        out.key(k);
        emit(v, out);
      }
      out.end_object();
      return;
  }
}

void append(std::string& out, const Value& value, Style style) {
  TextWriter w(out, style);
  emit(value, w);
}

std::string write(const Value& value, Style style) {
  std::string out;
  append(out, value, style);
  return out;
}

}  // namespace jsonio
