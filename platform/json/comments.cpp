#include "platform/json/comments.hpp"

namespace jsonio {
namespace {

// Blanks text[from, to) but for its line feeds.
void blank(std::string& text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] != '\n') text[i] = ' ';
  }
}

// The end of the string that opens at `open` (past its closing quote), or
// the end of the text.
std::size_t string_end(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

}  // namespace

std::string without_comments(std::string_view text) {
  std::string out(text);
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t comma = kNone;  // a comma that may yet close nothing
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      const bool line = text[i + 1] == '/';
      const std::size_t close = line ? text.find('\n', i + 2) : text.find("*/", i + 2);
      const std::size_t end = close == kNone ? text.size() : close + (line ? 0 : 2);
      blank(out, i, end);
      i = end;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if ((c == '}' || c == ']') && comma != kNone) out[comma] = ' ';
    comma = c == ',' ? i : kNone;
    i = c == '"' ? string_end(text, i) : i + 1;
  }
  return out;
}

}  // namespace jsonio
