// Writing JSON. Everything that produces JSON talks to an Emitter: the
// TextWriter appends text straight to one string (pretty or compact), the
// ValueBuilder builds a generic Value. Record writers emit object keys in
// ascending byte order, so both give the same document.
//
// Texts are written as they are when they are valid UTF-8; invalid bytes
// (raw path bytes, say) become U+FFFD, so writing never fails. The
// characters that would steer a terminal or hide text from its reader (the
// C0 controls and DEL, C1 controls, the line and paragraph separators, the
// interlinear annotation characters and every default-ignorable code point:
// the direction controls, joiners, variation selectors and tags;
// text::is_hidden) are written as "\u" escapes wherever they stand (a C0
// control JSON names, as "\n"), a surrogate pair above U+FFFF: any reader
// reads the same value, and a document printed on a terminal shows them as
// escapes, not raw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"

namespace jsonio {

class Emitter {
 public:
  virtual ~Emitter() = default;

  virtual void begin_object() = 0;
  virtual void key(std::string_view key) = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void null() = 0;
  virtual void boolean(bool b) = 0;
  virtual void signed_integer(std::int64_t i) = 0;
  virtual void unsigned_integer(std::uint64_t u) = 0;
  // Not finite: written as null.
  virtual void floating(double d) = 0;
  virtual void string(std::string_view s) = 0;

  // Whether lists that have a canonical order (the nodes and edges of a
  // graph) are to be written in that order rather than as stored.
  bool canonical() const { return canonical_; }
  void set_canonical(bool on) { canonical_ = on; }

 private:
  bool canonical_ = false;
};

// Appends JSON text to `out`. Keys must come in the order they are to be
// written; the writer does not sort or de-duplicate them.
class TextWriter final : public Emitter {
 public:
  TextWriter(std::string& out, Style style) : out_(out), pretty_(style == Style::Pretty) {}

  // From now on, whenever the text has reached `chunk` bytes before a key,
  // hands it to `drain` and empties it, so a long document is never held
  // whole; each piece ends between two tokens. What is left at the end
  // stays in the string for the caller.
  void drain_every(std::size_t chunk, std::function<void(std::string_view)> drain) {
    chunk_ = chunk;
    drain_ = std::move(drain);
  }

  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void null() override;
  void boolean(bool b) override;
  void signed_integer(std::int64_t i) override;
  void unsigned_integer(std::uint64_t u) override;
  void floating(double d) override;
  void string(std::string_view s) override;

 private:
  void before_value();
  void newline_indent(int depth);

  std::string& out_;
  bool pretty_;
  std::size_t chunk_ = 0;
  std::function<void(std::string_view)> drain_;
  int depth_ = 0;
  bool first_ = true;       // nothing written yet in the open container
  bool after_key_ = false;  // a key was written; its value comes next
};

// Builds a generic Value. A repeated key replaces the earlier value.
class ValueBuilder final : public Emitter {
 public:
  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void null() override;
  void boolean(bool b) override;
  void signed_integer(std::int64_t i) override;
  void unsigned_integer(std::uint64_t u) override;
  void floating(double d) override;
  void string(std::string_view s) override;

  // The finished value (null when nothing was emitted).
  Value take() { return std::move(root_); }

 private:
  Value& slot();

  Value root_;
  std::vector<Value*> open_;
  std::string key_;
};

// Emits a generic value (object keys in the value's own, byte, order).
void emit(const Value& value, Emitter& out);

// A generic value as text.
std::string write(const Value& value, Style style);
void append(std::string& out, const Value& value, Style style);

// Appends `s` as a JSON string literal, quotes included.
void append_string_literal(std::string& out, std::string_view s);

}  // namespace jsonio
