/*
 * A pull reader over JSON text: each call skips whitespace from pos_ and consumes one token or
 * value, so callers must follow the kind peek reported. The begin calls, literal and read_string
 * step over their first byte unchecked. Nesting is tracked by depth_, with a per-depth first_ flag
 * deciding whether a comma is due, and only the first failure is kept. Below, build drives the
 * same calls to assemble a Value for parse, while check_syntax only skips.
 */
#include "platform/json/reader.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/text/utf8.hpp"

namespace jsonio {
namespace {

// 0: plain byte of a string; 1: quote; 2: backslash; 3: control; 4: non-ASCII.
constexpr std::array<std::uint8_t, 256> kStringClass = [] {
  // Classes each byte for the string scanners: bytes below 0x20 are control characters, and 0x80
  // and up start a multi-byte sequence. Everything else except the quote and the backslash is
  // copied as it is.
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 3;
  t['"'] = 1;
  t['\\'] = 2;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 4;
  return t;
}();

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Encodes a code point as one to four UTF-8 bytes, e.g. U+00E9 as 0xC3 0xA9. string_slow hands it
// only values below 0x110000 that are not surrogates, having rejected lone surrogates before.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Keeps the first failure only, so the false returned by every caller on the way out cannot
// overwrite its message or offset.
bool Reader::fail(std::string_view message, std::size_t at) {
  if (error_.empty()) {
    error_.assign(message);
    error_offset_ = at;
  }
  return false;
}

std::string Reader::where(std::size_t offset) const {
  if (offset > s_.size()) offset = s_.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (s_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start + 1);
}

void Reader::skip_ws() {
  while (pos_ < s_.size() && is_ws(s_[pos_])) ++pos_;
}

int Reader::next_char() {
  skip_ws();
  return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_]) : -1;
}

bool Reader::peek(Kind& kind) {
  skip_ws();
  value_start_ = pos_;
  if (pos_ >= s_.size()) return fail("EOF while parsing a value", pos_);
  switch (s_[pos_]) {
    case 'n': kind = Kind::Null; return true;
    case 't':
    case 'f': kind = Kind::Bool; return true;
    case '"': kind = Kind::String; return true;
    case '[': kind = Kind::Array; return true;
    case '{': kind = Kind::Object; return true;
    default:
      if (s_[pos_] == '-' || is_digit(s_[pos_])) {
        kind = Kind::Number;
        return true;
      }
      return fail("expected value", pos_);
  }
}

// Matches a keyword byte by byte: running out of text fails at the text's end, and a wrong byte
// fails at that byte. pos_ moves only on a full match.
bool Reader::literal(std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (pos_ + k >= s_.size()) return fail("EOF while parsing a value", s_.size());
    if (s_[pos_ + k] != word[k]) return fail("invalid literal", pos_ + k);
  }
  pos_ += word.size();
  return true;
}

bool Reader::read_null() {
  skip_ws();
  return literal("null");
}

bool Reader::read_bool(bool& b) {
  skip_ws();
  if (pos_ < s_.size() && s_[pos_] == 't') {
    b = true;
    return literal("true");
  }
  b = false;
  return literal("false");
}

// Checks the JSON number grammar by hand, then picks a type. Integers without fraction or exponent
// become Unsigned or Negative when they fit 64 bits. Everything else, too-long integers included,
// becomes the nearest double.
bool Reader::read_number(Number& n) {
  skip_ws();
  const std::size_t start = pos_;
  const std::size_t size = s_.size();
  bool negative = false;
  if (pos_ < size && s_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= size) return fail("EOF while parsing a value", pos_);
  const std::size_t int_start = pos_;
  if (s_[pos_] == '0') {
    ++pos_;
    // A leading zero may not be followed by another digit, so "01" fails at the '1'.
    if (pos_ < size && is_digit(s_[pos_])) return fail("invalid number", pos_);
  } else if (is_digit(s_[pos_])) {
    while (pos_ < size && is_digit(s_[pos_])) ++pos_;
  } else {
    return fail("invalid number", pos_);
  }
  const std::size_t int_end = pos_;
  bool is_float = false;
  long exponent = 0;
  if (pos_ < size && s_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= size) return fail("EOF while parsing a value", pos_);
    if (!is_digit(s_[pos_])) return fail("invalid number", pos_);
    while (pos_ < size && is_digit(s_[pos_])) ++pos_;
  }
  if (pos_ < size && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    bool exp_negative = false;
    if (pos_ < size && (s_[pos_] == '+' || s_[pos_] == '-')) {
      exp_negative = s_[pos_] == '-';
      ++pos_;
    }
    if (pos_ >= size) return fail("EOF while parsing a value", pos_);
    if (!is_digit(s_[pos_])) return fail("invalid number", pos_);
    while (pos_ < size && is_digit(s_[pos_])) {
      // Past 100000 the exponent stops growing, already far beyond any double's range, which keeps
      // the long from overflowing on a long run of digits.
      if (exponent < 100000) exponent = exponent * 10 + (s_[pos_] - '0');
      ++pos_;
    }
    if (exp_negative) exponent = -exponent;
  }

  if (!is_float) {
    std::uint64_t mag = 0;
    // Only the digits, without the sign; from_chars fails for more than 64 bits, which falls
    // through to the double path.
    const auto r = std::from_chars(s_.data() + int_start, s_.data() + int_end, mag);
    if (r.ec == std::errc()) {
      if (!negative) {
        n.type = Number::Type::Unsigned;
        n.u = mag;
        return true;
      }
      if (mag == 0) {  // "-0" is the double negative zero
        n.type = Number::Type::Float;
        n.d = -0.0;
        return true;
      }
      // Magnitudes up to 2^63 fit a negative int64. 0 - mag wraps in unsigned arithmetic, so mag
      // 2^63 becomes INT64_MIN and mag 5 becomes -5.
      if (mag <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        n.type = Number::Type::Negative;
        n.i = static_cast<std::int64_t>(0 - mag);
        return true;
      }
    }
  }
  // Everything else is the nearest double.
  double d = 0.0;
  const auto r = std::from_chars(s_.data() + start, s_.data() + pos_, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero, overflow is refused. The decimal exponent of
    // the leading digit tells which one happened.
    long lead = static_cast<long>(int_end - int_start);
    // lead is the count of integer digits, or, for a zero integer part, minus the zeros after the
    // point ("0.001" gives -2). "1e400" gives 401 and fails; "1e-400" gives -399 and becomes a
    // signed zero.
    if (s_[int_start] == '0') {
      lead = 0;
      std::size_t k = int_end + 1;
      while (k < pos_ && s_[k] == '0') {
        --lead;
        ++k;
      }
    }
    if (lead + exponent > 0) return fail("number out of range", start);
    d = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return fail("invalid number", start);
  }
  n.type = Number::Type::Float;
  n.d = d;
  return true;
}

// Reads exactly four hex digits of either case, e.g. "00e9" gives 0xE9; a non-hex byte fails at
// that byte.
bool Reader::hex4(unsigned& value) {
  value = 0;
  for (int k = 0; k < 4; ++k) {
    if (pos_ >= s_.size()) return fail("EOF while parsing a string", pos_);
    const char c = s_[pos_];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return fail("invalid escape", pos_);
    value = value * 16 + digit;
    ++pos_;
  }
  return true;
}

bool Reader::read_string(std::string_view& s) {
  skip_ws();
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  const std::size_t size = s_.size();
  while (pos_ < size) {
    const auto c = static_cast<unsigned char>(s_[pos_]);
    switch (kStringClass[c]) {
      case 0:
        ++pos_;
        continue;
      case 1:
        // Without escapes the result is a view into the text itself, with no copy.
        s = s_.substr(start, pos_ - start);
        ++pos_;
        return true;
      case 2:
        // At the first backslash the scan moves to the copying path, which reuses value_buf_; that
        // is why the text lasts only until the next read.
        return string_slow(start, value_buf_, s);
      case 3:
        return fail("control character in string", pos_);
      default: {
        // A length of 0 from sequence_length is taken as invalid UTF-8; otherwise the whole
        // sequence is stepped over.
        const std::size_t len = text::sequence_length(s_, pos_);
        if (len == 0) return fail("invalid UTF-8 in string", pos_);
        pos_ += len;
      }
    }
  }
  return fail("EOF while parsing a string", size);
}

// A string with escapes: decoded into `buf` from `start` on; pos_ is at the
// first backslash.
bool Reader::string_slow(std::size_t start, std::string& buf, std::string_view& s) {
  // Copies the escape-free prefix already scanned, then goes on byte by byte, decoding escapes
  // into the caller's buffer, so keys and values can each keep their own.
  buf.assign(s_.data() + start, pos_ - start);
  const std::size_t size = s_.size();
  while (pos_ < size) {
    const auto c = static_cast<unsigned char>(s_[pos_]);
    switch (kStringClass[c]) {
      case 0:
        buf.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      case 1:
        ++pos_;
        s = buf;
        return true;
      case 3:
        return fail("control character in string", pos_);
      case 4: {
        const std::size_t len = text::sequence_length(s_, pos_);
        if (len == 0) return fail("invalid UTF-8 in string", pos_);
        buf.append(s_.data() + pos_, len);
        pos_ += len;
        continue;
      }
      default:
        break;
    }
    // A backslash.
    const std::size_t escape_at = pos_;
    ++pos_;
    if (pos_ >= size) return fail("EOF while parsing a string", pos_);
    const char e = s_[pos_++];
    switch (e) {
      case '"': buf.push_back('"'); break;
      case '\\': buf.push_back('\\'); break;
      case '/': buf.push_back('/'); break;
      case 'b': buf.push_back('\b'); break;
      case 'f': buf.push_back('\f'); break;
      case 'n': buf.push_back('\n'); break;
      case 'r': buf.push_back('\r'); break;
      case 't': buf.push_back('\t'); break;
      case 'u': {
        unsigned cp;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape", escape_at);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          unsigned low;
          if (pos_ + 1 >= size || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
            return fail("lone leading surrogate in hex escape", escape_at);
          pos_ += 2;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", escape_at);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(buf, cp);
        break;
      }
      default:
        return fail("invalid escape", escape_at);
    }
  }
  return fail("EOF while parsing a string", size);
}

// Fails before consuming the bracket once depth_ reaches kMaxDepth, which also bounds the
// recursion of skip and build. The new level starts with first_ set, so its first element needs no
// comma.
bool Reader::begin_array() {
  skip_ws();
  if (depth_ >= kMaxDepth) return fail("recursion limit exceeded", pos_);
  ++pos_;
  first_[++depth_] = true;
  return true;
}

// A closing bracket ends the array at any point, and every element after the first needs a comma
// before it. So "[1 2]" fails at the 2 and "[1,]" fails as a trailing comma. token_start_ is left
// at the element's first byte.
bool Reader::next_element(bool& more) {
  const int c = next_char();
  token_start_ = pos_;
  if (c < 0) return fail("EOF while parsing a list", pos_);
  if (c == ']') {
    ++pos_;
    --depth_;
    more = false;
    return true;
  }
  if (first_[depth_]) {
    first_[depth_] = false;
    more = true;
    return true;
  }
  if (c != ',') return fail("expected `,` or `]`", pos_);
  ++pos_;
  const int d = next_char();
  if (d < 0) return fail("EOF while parsing a value", pos_);
  if (d == ']') return fail("trailing comma", pos_);
  token_start_ = pos_;
  more = true;
  return true;
}

// Demands the closing bracket now: a comma means more elements than expected, and is reported as
// trailing characters.
bool Reader::close_array() {
  const int c = next_char();
  if (c < 0) return fail("EOF while parsing a list", pos_);
  if (c == ']') {
    ++pos_;
    --depth_;
    return true;
  }
  if (c == ',') return fail("trailing characters", pos_);
  return fail("expected `,` or `]`", pos_);
}

bool Reader::open_object() {
  skip_ws();
  if (depth_ >= kMaxDepth) return fail("recursion limit exceeded", pos_);
  ++pos_;
  first_[++depth_] = true;
  return true;
}

// Steps over the closing brace; next_key calls it only after it has seen '}'.
void Reader::close_object() {
  ++pos_;
  --depth_;
}

bool Reader::begin_object() { return open_object(); }

// Same comma rule as next_element; then the key is scanned like a string and must be followed by a
// colon. pos_ is left just past the colon, ready for the value.
bool Reader::next_key(bool& more, std::string_view& key) {
  int c = next_char();
  token_start_ = pos_;
  if (c < 0) return fail("EOF while parsing an object", pos_);
  if (c == '}') {
    close_object();
    more = false;
    return true;
  }
  if (first_[depth_]) {
    first_[depth_] = false;
  } else {
    if (c != ',') return fail("expected `,` or `}`", pos_);
    ++pos_;
    c = next_char();
    if (c < 0) return fail("EOF while parsing a value", pos_);
    if (c == '}') return fail("trailing comma", pos_);
    token_start_ = pos_;
  }
  if (c != '"') return fail("key must be a string", pos_);
  // Keys are decoded into their own buffer, so a key stays valid while its
  // value is read.
  skip_ws();
  ++pos_;
  const std::size_t start = pos_;
  const std::size_t size = s_.size();
  bool done = false;
  while (pos_ < size && !done) {
    const auto b = static_cast<unsigned char>(s_[pos_]);
    switch (kStringClass[b]) {
      case 0:
        ++pos_;
        break;
      case 1:
        key = s_.substr(start, pos_ - start);
        ++pos_;
        done = true;
        break;
      case 2:
        // An escaped key is decoded into key_buf_, apart from value_buf_, so the key survives
        // while read_string handles its value.
        if (!string_slow(start, key_buf_, key)) return false;
        done = true;
        break;
      case 3:
        return fail("control character in string", pos_);
      default: {
        const std::size_t len = text::sequence_length(s_, pos_);
        if (len == 0) return fail("invalid UTF-8 in string", pos_);
        pos_ += len;
      }
    }
  }
  if (!done) return fail("EOF while parsing a string", size);
  c = next_char();
  if (c < 0) return fail("EOF while parsing an object", pos_);
  if (c != ':') return fail("expected `:`", pos_);
  ++pos_;
  more = true;
  return true;
}

// Consumes one value of any kind through the ordinary reads, recursing into arrays and objects
// without building anything.
bool Reader::skip() {
  Kind kind;
  if (!peek(kind)) return false;
  switch (kind) {
    case Kind::Null: return read_null();
    case Kind::Bool: {
      bool b;
      return read_bool(b);
    }
    case Kind::Number: {
      Number n;
      return read_number(n);
    }
    case Kind::String: {
      std::string_view s;
      return read_string(s);
    }
    case Kind::Array: {
      if (!begin_array()) return false;
      bool more;
      while (true) {
        if (!next_element(more)) return false;
        if (!more) return true;
        if (!skip()) return false;
      }
    }
    case Kind::Object: {
      if (!begin_object()) return false;
      bool more;
      std::string_view key;
      while (true) {
        if (!next_key(more, key)) return false;
        if (!more) return true;
        if (!skip()) return false;
      }
    }
  }
  return false;
}

bool Reader::finish() {
  skip_ws();
  if (pos_ != s_.size()) return fail("trailing characters", pos_);
  return true;
}

// --- the value route ---

namespace {

// Builds a Value by recursive descent over the same Reader calls, filling out in place.
bool build(Reader& r, Value& out) {
  Kind kind;
  if (!r.peek(kind)) return false;
  switch (kind) {
    case Kind::Null:
      out = nullptr;
      return r.read_null();
    case Kind::Bool: {
      bool b;
      if (!r.read_bool(b)) return false;
      out = b;
      return true;
    }
    case Kind::Number: {
      Number n;
      if (!r.read_number(n)) return false;
      switch (n.type) {
        case Number::Type::Unsigned: out = n.u; break;
        case Number::Type::Negative: out = n.i; break;
        case Number::Type::Float: out = n.d; break;
      }
      return true;
    }
    case Kind::String: {
      std::string_view s;
      if (!r.read_string(s)) return false;
      out = std::string(s);
      return true;
    }
    case Kind::Array: {
      out = Value::array();
      auto& arr = out.get_ref<Value::array_t&>();
      if (!r.begin_array()) return false;
      bool more;
      while (true) {
        if (!r.next_element(more)) return false;
        if (!more) return true;
        arr.emplace_back();
        if (!build(r, arr.back())) return false;
      }
    }
    case Kind::Object: {
      out = Value::object();
      auto& obj = out.get_ref<Value::object_t&>();
      if (!r.begin_object()) return false;
      bool more;
      std::string_view key;
      while (true) {
        if (!r.next_key(more, key)) return false;
        if (!more) return true;
        auto hint = obj.end();
        Value* slot;
        // Members are kept ordered by key: a key above the last one is appended with an end hint,
        // which is cheap for sorted input. Any other key goes through operator[], which for a
        // repeated key returns the existing member, so the later value overwrites the earlier.
        if (obj.empty() || obj.rbegin()->first < key) {
          slot = &obj.emplace_hint(hint, std::string(key), nullptr)->second;
        } else {
          slot = &obj[std::string(key)];
        }
        if (!build(r, *slot)) return false;
      }
    }
  }
  return false;
}

}  // namespace

// A failure comes back as the first message with its line and column appended.
error::Result<Value> parse(std::string_view text) {
  Reader r(text);
  Value v;
  if (!build(r, v) || !r.finish()) return error::Error(r.error() + r.where(r.error_offset()));
  return v;
}

// Checks the syntax of the whole text without building anything, failing the same way as parse.
error::Result<void> check_syntax(std::string_view text) {
  Reader r(text);
  if (!r.skip() || !r.finish()) return error::Error(r.error() + r.where(r.error_offset()));
  return {};
}

}  // namespace jsonio
