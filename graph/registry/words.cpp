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

std::string replace_word(std::string_view text, std::string_view word, std::string_view replacement) {
  std::string out;
  size_t copied = 0;
  for (size_t at = find_word(text, word, 0); at != std::string_view::npos;
       at = find_word(text, word, copied)) {
    out.append(text.substr(copied, at - copied));
    out.append(replacement);
    copied = at + word.size();
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace graph::registry
