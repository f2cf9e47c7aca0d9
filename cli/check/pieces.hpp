// Where the findings formats hand their text as it is made: piece by piece,
// each ending between two findings (the text formats) or two tokens (the
// JSON formats), so that a run never holds its findings whole as text, nor
// as a generic JSON value.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/json/writer.hpp"

namespace cli::check {

// Takes each piece of a text, in order.
using TextSink = std::function<void(std::string_view)>;

// A piece is handed on once it holds this many bytes.
inline constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

// A text written in pieces: a writer appends to `text()` and, between two
// findings, calls `hand_on_if_full`, which hands what it holds to the sink
// once that passes kPieceBytes; `finish` hands on the rest.
class PieceText {
 public:
  explicit PieceText(const TextSink& put) : put_(put) {}
  PieceText(const PieceText&) = delete;
  PieceText& operator=(const PieceText&) = delete;

  std::string& text() { return text_; }
  void hand_on_if_full() {
    if (text_.size() >= kPieceBytes) hand_on();
  }
  void finish() {
    if (!text_.empty()) hand_on();
  }

 private:
  void hand_on() {
    put_(text_);
    text_.clear();
  }

  const TextSink& put_;
  std::string text_;
};

// The JSON `emit` writes through the emitter it is given, in the pretty
// form, handed to `put` in pieces as it is written.
void write_json_pieces(const TextSink& put, const std::function<void(jsonio::Emitter&)>& emit);

}  // namespace cli::check
