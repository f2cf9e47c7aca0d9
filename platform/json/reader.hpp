// Reading JSON text. One pull reader serves both routes by which the program
// reads JSON: `parse` builds a generic Value from it, and the record
// decoders of the text route pull records straight from it (input.hpp).
//
// The reader is strict JSON: strings must be valid UTF-8, nesting of 128 or
// more arrays and objects is refused ("recursion limit exceeded"), and only
// whitespace may follow the top-level value ("trailing characters"). An
// integer written without fraction or exponent stays an integer when it
// fits 64 bits (see Number); "-0" reads as the double -0.0; a double that
// underflows reads as zero, one that overflows is refused. Every failure
// carries the byte offset where it was found; `where` turns it into
// " at line L column C" (both counted from 1, columns in bytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/json/value.hpp"

namespace jsonio {

class Reader {
 public:
  // Open arrays and objects allowed at once; one more is refused.
  static constexpr int kMaxDepth = 127;

  explicit Reader(std::string_view text) : s_(text) {}

  // The kind of the value that starts at the next non-blank byte; that
  // byte's offset becomes `value_start()`.
  bool peek(Kind& kind);
  std::size_t value_start() const { return value_start_; }
  // Where the element, key or closing bracket that next_element or next_key
  // last found begins.
  std::size_t token_start() const { return token_start_; }

  // Each read consumes one value of the kind `peek` reported.
  bool read_null();
  bool read_bool(bool& b);
  bool read_number(Number& n);
  // The text stays valid until the next read_string.
  bool read_string(std::string_view& s);

  // Arrays: begin_array, then next_element before each element; `more` is
  // false once the closing bracket has been consumed.
  bool begin_array();
  bool next_element(bool& more);
  // Closes an array that may hold no further element: a "," here is
  // reported as "trailing characters".
  bool close_array();

  // Objects: begin_object, then next_key before each member; the key and
  // the ":" are consumed, the value is next. The key text stays valid
  // until the next next_key.
  bool begin_object();
  bool next_key(bool& more, std::string_view& key);

  // Consumes one value of any kind, checking it as it goes.
  bool skip();

  // Only whitespace may remain.
  bool finish();

  // Low-level steps for readers of special forms: the next non-blank byte
  // (-1 at the end) without consuming it, consuming one byte, and opening
  // and closing an object by hand.
  int next_char();
  std::size_t offset() const { return pos_; }
  void advance() { ++pos_; }
  bool open_object();
  void close_object();

  // The first failure.
  bool fail(std::string_view message, std::size_t at);
  const std::string& error() const { return error_; }
  std::size_t error_offset() const { return error_offset_; }

  // " at line L column C" for a byte offset of the text.
  std::string where(std::size_t offset) const;

 private:
  void skip_ws();
  bool literal(std::string_view word);
  bool string_slow(std::size_t start, std::string& buf, std::string_view& s);
  bool hex4(unsigned& value);

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t value_start_ = 0;
  std::size_t token_start_ = 0;
  int depth_ = 0;
  bool first_[kMaxDepth + 1] = {};
  std::string value_buf_;
  std::string key_buf_;
  std::string error_;
  std::size_t error_offset_ = 0;
};

// The value route: text into a generic value. Of repeated keys in one
// object the last is kept. Failures carry their position.
error::Result<Value> parse(std::string_view text);

// What `parse` finds wrong with the syntax of a text (the same failure at
// the same place), without building its value.
error::Result<void> check_syntax(std::string_view text);

}  // namespace jsonio
