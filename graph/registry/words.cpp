/*
 * Finds whole-word occurrences with a plain substring search, then checks the byte on each side of
 * every hit. Replacement rebuilds the text piece by piece within a byte limit, and replace_word is
 * the same as the bounded form with npos as the limit.
 */
#include "graph/registry/words.hpp"

namespace graph::registry {
namespace {

bool is_ident(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The start of the first whole-word occurrence of `word` at or after `from`,
// or npos.
size_t find_word(std::string_view text, std::string_view word, size_t from) {
  if (word.empty()) return std::string_view::npos;
  // Stepping by one rather than by the word's length examines overlapping candidates, so in
  // "bigger || big" the rejected first hit does not hide the later one.
  for (size_t at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !is_ident(text[at - 1]);
    const size_t end = at + word.size();
    const bool after = end == text.size() || !is_ident(text[end]);
    if (before && after) return at;
  }
  return std::string_view::npos;
}

}  // namespace

bool references_key(std::string_view text, std::string_view word) {
  return find_word(text, word, 0) != std::string_view::npos;
}

std::optional<std::string> replace_word_within(std::string_view text, std::string_view word,
                                               std::string_view replacement, std::size_t limit) {
  std::string out;
  size_t copied = 0;
  auto append = [&](std::string_view piece) {
    // The piece is compared against the room left. out never exceeds limit, so the subtraction
    // cannot underflow, and a piece is refused before it is appended.
    if (piece.size() > limit - out.size()) return false;
    out.append(piece);
    return true;
  };
  if (text.size() > limit) return std::nullopt;
  for (size_t at = find_word(text, word, 0); at != std::string_view::npos;
       at = find_word(text, word, copied)) {
    if (!append(text.substr(copied, at - copied)) || !append(replacement)) return std::nullopt;
    copied = at + word.size();
  }
  if (!append(text.substr(copied))) return std::nullopt;
  return out;
}

std::string replace_word(std::string_view text, std::string_view word, std::string_view replacement) {
  // With npos as the limit no append is refused, so the optional always holds a value.
  return *replace_word_within(text, word, replacement, std::string::npos);
}

}  // namespace graph::registry
