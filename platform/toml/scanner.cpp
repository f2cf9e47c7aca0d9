/*
 * Reads the escapes of TOML basic strings and the ends of comments, as byte offsets into a
 * string_view. read_escape returns an Escape whose `end` is where the caller's scan goes on, and
 * scan_string and Scanner::next pass each escape to a callback. The overloads here call the
 * template ones with a callback that does nothing.
 */
#include "platform/toml/scanner.hpp"

namespace tomlio {

namespace {

// Expects a hex digit: OR-ing 0x20 lowers 'A' to 'F', so 'C' and 'c' both give 12.
std::uint32_t hex_value(char h) { return static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10); }

// A fault ends one past the backslash, so the scan goes on at the escaped byte.
Escape escape_fault(std::size_t at, const char* why) { return Escape{Escape::Kind::fault, at + 1, 0, false, why}; }

Escape character(std::size_t end, std::uint32_t code_point, bool newer = false) {
  return Escape{Escape::Kind::character, end, code_point, newer, nullptr};
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// A backslash at `at` followed by blanks and a line break: the blanks and
// line breaks after it are skipped with it.
Escape line_end(std::string_view text, std::size_t at) {
  // Example: a backslash, two blanks, "\n", two blanks and "x" from offset 0: the break must stand
  // at 3, and the second loop stops at "x", offset 6.
  std::size_t i = at + 1;
  while (i < text.size() && blank(text[i])) ++i;
  if (line_break_at(text, i) == 0) return escape_fault(at, "an escape that is not one");
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
    } else if (const std::size_t length = line_break_at(text, i)) {
      i += length;
    } else {
      break;
    }
  }
  return Escape{Escape::Kind::line_end, i, 0, false, nullptr};
}

}  // namespace

std::size_t comment_end(std::string_view text, std::size_t at) {
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return text.size();
  // A "\r" just before the "\n" is left out of the comment; `end > at` keeps a comment that is
  // only a break at `at`.
  if (end > at && text[end - 1] == '\r') --end;
  return end;
}

Escape read_escape(std::string_view text, std::size_t at, bool multiline) {
  if (at + 1 >= text.size()) return escape_fault(at, "an escape that does not end");
  const char e = text[at + 1];
  switch (e) {
    case 'b': return character(at + 2, '\b');
    case 't': return character(at + 2, '\t');
    case 'n': return character(at + 2, '\n');
    case 'f': return character(at + 2, '\f');
    case 'r': return character(at + 2, '\r');
    case 'e': return character(at + 2, 0x1B, true);
    case '"': return character(at + 2, '"');
    case '\\': return character(at + 2, '\\');
    case 'x':
    case 'u':
    case 'U': {
      const std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (at + 2 + digits > text.size()) return escape_fault(at, "an escape that does not end");
      std::uint32_t cp = 0;
      for (std::size_t k = 0; k < digits; ++k) {
        const char h = text[at + 2 + k];
        if (!is_hex_digit(h)) return escape_fault(at, "an escape that is not one");
        cp = cp * 16 + hex_value(h);
      }
      if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return escape_fault(at, "an escape that is no character");
      return character(at + 2 + digits, cp, e == 'x');
    }
    default:
      // Only a multi-line string lets a backslash end its line; a lone "\r" is no break here.
      if (multiline && (blank(e) || line_break_at(text, at + 1) > 0)) return line_end(text, at);
      return escape_fault(at, "an escape that is not one");
  }
}

StringSpan scan_string(std::string_view text, std::size_t at) {
  return scan_string(text, at, [](std::size_t, const Escape&) {});
}

Lexeme Scanner::next(Quotes quotes) {
  return next([](std::size_t, const Escape&) {}, quotes);
}
}  // namespace tomlio
