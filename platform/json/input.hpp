// What a record decoder reads from, on either route: a parsed generic value
// (ValueInput) or JSON text pulled as it is decoded (TextInput). The two
// differ only where the routes must: the text route sees repeated keys (and
// refuses them, in records and maps alike), refuses extra array elements as
// "trailing characters" and ends every message with its position; the value
// route has only the last of repeated keys and no positions.
//
// Calls return false on failure; the first failure's message is kept and
// everything above simply returns false as well.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/reader.hpp"
#include "platform/json/value.hpp"

namespace jsonio {

class Input {
 public:
  virtual ~Input() = default;

  bool text_route() const { return text_route_; }

  // The kind of the value at the cursor.
  virtual bool peek(Kind& kind) = 0;
  // Each read consumes the value at the cursor, of the kind peek reported.
  virtual bool read_null() = 0;
  virtual bool read_bool(bool& b) = 0;
  virtual bool read_number(Number& n) = 0;
  // The text stays valid until the next read.
  virtual bool read_string(std::string_view& s) = 0;

  // An array: `size_hint` is its length where known up front (value
  // route), else 0. next_element comes before each element; `more` is false
  // at the end, which also closes the array.
  virtual bool begin_array(std::size_t& size_hint) = 0;
  virtual bool next_element(bool& more) = 0;
  // Closes the array of a record's array form after its last field: any
  // further element fails ("invalid length N, expected fewer elements in
  // array" on the value route, "trailing characters" on the text route).
  virtual bool end_record_array() = 0;

  // An object: next_key before each member; the key stays valid while its
  // value is read. `more` is false at the end, which also closes the object.
  virtual bool begin_object() = 0;
  virtual bool next_key(bool& more, std::string_view& key) = 0;

  // Consumes the value at the cursor, whatever it is.
  virtual bool skip() = 0;

  // An enumeration written as a unit variant: the JSON string "name", or an
  // object whose one member is "name": null. `index` is the position of the
  // name in `names`. The messages for other shapes differ by route.
  virtual bool read_unit_variant(std::span<const std::string_view> names, std::size_t& index) = 0;

  // Fails with `message` about the value (or key, or closing bracket) last
  // looked at; the text route appends the position.
  bool fail(std::string_view message);
  // Where the value, key or element last looked at begins (the text route's
  // offset; 0 on the value route), and a failure placed there.
  virtual std::size_t mark() const = 0;
  bool fail_at(std::size_t mark, std::string_view message);
  // "invalid type: {what was met}, expected {expected}" about the value at
  // the cursor (a scalar is consumed to describe it).
  bool invalid_type(std::string_view expected);
  bool invalid_type(const Number& met, std::string_view expected);
  // A failure to be reported later, once the enclosing record has checked
  // its required fields; the first one deferred is kept.
  void defer(std::string_view message);
  bool raise_deferred();

  const std::string& error() const { return error_; }

  // What the values being read belong to, for the messages that name a
  // place ("language `go`, level `files`"): set by the reader of an
  // enclosing record for those below it.
  std::string scope;

 protected:
  explicit Input(bool text_route) : text_route_(text_route) {}
  // " at line L column C" of the mark, or of an earlier one; or nothing.
  virtual std::string position() const = 0;
  virtual std::string position_at(std::size_t mark) const = 0;
  void set_error(std::string message);

 private:
  bool text_route_;
  std::string error_;
  std::string deferred_;
};

// The value route.
class ValueInput final : public Input {
 public:
  explicit ValueInput(const Value& root) : Input(false), cur_(&root) {}

  bool peek(Kind& kind) override;
  bool read_null() override;
  bool read_bool(bool& b) override;
  bool read_number(Number& n) override;
  bool read_string(std::string_view& s) override;
  bool begin_array(std::size_t& size_hint) override;
  bool next_element(bool& more) override;
  bool end_record_array() override;
  bool begin_object() override;
  bool next_key(bool& more, std::string_view& key) override;
  bool skip() override;
  bool read_unit_variant(std::span<const std::string_view> names, std::size_t& index) override;
  std::size_t mark() const override { return 0; }

 protected:
  std::string position() const override { return {}; }
  std::string position_at(std::size_t) const override { return {}; }

 private:
  struct Frame {
    const Value* container;
    std::size_t index;
    Value::object_t::const_iterator member;
  };
  const Value* cur_;
  std::vector<Frame> open_;
};

// The text route.
class TextInput final : public Input {
 public:
  explicit TextInput(std::string_view text) : Input(true), reader_(text) {}

  bool peek(Kind& kind) override;
  bool read_null() override;
  bool read_bool(bool& b) override;
  bool read_number(Number& n) override;
  bool read_string(std::string_view& s) override;
  bool begin_array(std::size_t& size_hint) override;
  bool next_element(bool& more) override;
  bool end_record_array() override;
  bool begin_object() override;
  bool next_key(bool& more, std::string_view& key) override;
  bool skip() override;
  bool read_unit_variant(std::span<const std::string_view> names, std::size_t& index) override;

  std::size_t mark() const override { return mark_; }

  // Only whitespace may follow the decoded value.
  bool finish();
  // Whether the failure is one of the text's syntax, which the reader found
  // (rather than a value that does not decode).
  bool syntax_fault() const { return syntax_fault_; }

  // Hands `passed` the offset where an element of an array begins, each
  // time the decoding has come `step` bytes further: nothing of the text
  // before it is read again, but to tell where a failure lies, so a caller
  // that holds a long text may give back the memory of what lies behind.
  // (A record decoder reads the keys and values before an element only
  // before that element, never after it.)
  void on_passed(std::size_t step, std::function<void(std::size_t)> passed) {
    step_ = step;
    next_pass_ = step;
    passed_ = std::move(passed);
  }

 protected:
  std::string position() const override { return reader_.where(mark_); }
  std::string position_at(std::size_t mark) const override { return reader_.where(mark); }

 private:
  bool syntax();  // takes over the reader's failure
  std::size_t mark_ = 0;
  bool syntax_fault_ = false;
  Reader reader_;
  std::size_t step_ = 0;
  std::size_t next_pass_ = 0;
  std::function<void(std::size_t)> passed_;
};

// The texts of the decoding messages.
std::string describe(const Number& n);  // "integer `5`", "floating point `1.5`"
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string invalid_value(std::string_view met, std::string_view expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

}  // namespace jsonio
