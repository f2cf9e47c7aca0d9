// Errors that point at a place in a TOML document, worded as the parser's own.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"

namespace tomlio {

// "<reason> at line L, column C" for the byte offset `at` of `text`; lines
// and columns count from 1, columns in characters.
error::Error error_at(std::string_view text, std::size_t at, std::string_view reason);

// The byte offset of line `line`, column `column` of `text` (as error_at
// counts them); the text's end when it holds no such place.
std::size_t offset_at(std::string_view text, std::size_t line, std::size_t column);

// Where the bytes of a text rewritten before it is parsed came from in the
// text as written (`written`), so that an error found in the rewritten text
// names the place the writer sees. The rewriting records an anchor wherever
// the two texts stop running side by side; between anchors, bytes match one
// for one (up to the next anchor's place in the text as written).
class Origin {
 public:
  explicit Origin(std::string_view written) : written_(written) {}

  // From `parsed_at` of the rewritten text on, bytes stand from `written_at`
  // on; anchors come in increasing order of both.
  void anchor(std::size_t parsed_at, std::size_t written_at) { anchors_.emplace_back(parsed_at, written_at); }

  bool rewritten() const { return !anchors_.empty(); }
  std::size_t written_at(std::size_t parsed_at) const;
  std::string_view written() const { return written_; }

  // error_at for the offset `parsed_at` of the rewritten text, placed in the
  // text as written.
  error::Error error_at(std::size_t parsed_at, std::string_view reason) const {
    return tomlio::error_at(written_, written_at(parsed_at), reason);
  }

 private:
  std::string_view written_;
  std::vector<std::pair<std::size_t, std::size_t>> anchors_;
};

// error_at of `text`, or of the text it was rewritten from when `origin` is
// given.
inline error::Error error_at(std::string_view text, std::size_t at, std::string_view reason, const Origin* origin) {
  return origin != nullptr ? origin->error_at(at, reason) : error_at(text, at, reason);
}

}  // namespace tomlio
