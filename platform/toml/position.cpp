/*
 * Turns byte offsets into "line, column" error messages and back, counting columns in UTF-8
 * characters. It also maps an offset of rewritten text to the text as written, using anchors
 * recorded where the two texts part.
 */
#include "platform/toml/position.hpp"

#include <algorithm>
#include <string>

namespace tomlio {

namespace {

// Only UTF-8 continuation bytes (10xxxxxx) start no character.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

error::Error error_at(std::string_view text, std::size_t at, std::string_view reason) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if (starts_character(text[i])) {
      ++column;
    }
  }
  return error::Error(std::string(reason) + " at line " + std::to_string(line) + ", column " + std::to_string(column));
}

std::size_t offset_at(std::string_view text, std::size_t line, std::size_t column) {
  std::size_t i = 0;
  for (std::size_t l = 1; l < line; ++l) {
    const std::size_t end = text.find('\n', i);
    if (end == std::string_view::npos) return text.size();
    i = end + 1;
  }
  for (std::size_t c = 1; c < column && i < text.size() && text[i] != '\n';) {
    ++i;
    // A character's continuation bytes are stepped over without counting a column, so the offset
    // lands on a character's first byte.
    if (i >= text.size() || starts_character(text[i])) ++c;
  }
  return i;
}

std::size_t Origin::written_at(std::size_t parsed_at) const {
  const auto after = std::upper_bound(anchors_.begin(), anchors_.end(), parsed_at,
                                      [](std::size_t at, const auto& anchor) { return at < anchor.first; });
  // Before the first anchor, bytes match one for one, capped at that anchor's written place.
  if (after == anchors_.begin()) {
    return after == anchors_.end() ? parsed_at : std::min(parsed_at, after->second);
  }
  const auto& [parsed, written] = *std::prev(after);
  // With anchor (10, 14), parsed offset 12 maps to written offset 16.
  const std::size_t at = written + (parsed_at - parsed);
  return after == anchors_.end() ? std::min(at, written_.size()) : std::min(at, after->second);
}

}  // namespace tomlio
