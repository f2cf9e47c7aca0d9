/*
 * ASCII white-space tests, trimming and line splitting over string_view. Every result is a view
 * into the caller's text, so it lives only as long as that text does. section_names builds on
 * split_lines and trim to collect the names that follow level-two headings.
 */
#include "cli/docs/text.hpp"

namespace cli::docs {

// These are exactly the six characters that isspace accepts in the C locale, so the bytes of a
// multi-byte UTF-8 character never match and non-ASCII spaces are kept.
bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_blank(std::string_view text) {
  for (const char c : text) {
    if (!is_blank_char(c)) return false;
  }
  return true;
}

std::string_view trim_left(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank_char(text[i])) ++i;
  return text.substr(i);
}

std::string_view trim_right(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_blank_char(text[n - 1])) --n;
  return text.substr(0, n);
}

std::string_view trim(std::string_view text) { return trim_right(trim_left(text)); }

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A carriage return is removed only when a line feed follows it; on an unterminated last line
    // it stays, so "a\r\nb\r" gives "a" and "b\r".
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // After a final line feed, start equals the size and the loop ends; an inner empty line is
    // kept, so "a\n\nb" gives "a", "", "b".
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> section_names(std::string_view text) {
  std::vector<std::string_view> names;
  for (const std::string_view line : split_lines(text)) {
    if (line.starts_with("## ")) names.push_back(trim(line.substr(3)));
  }
  return names;
}

}  // namespace cli::docs
