#include "platform/toml/unicode_guard.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/text/utf8.hpp"
#include "platform/toml/position.hpp"

namespace tomlio {

namespace {

bool ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The code point of the UTF-8 sequence at `at` and its length; nothing when
// the bytes are no valid sequence (the parser reports those itself).
std::optional<std::pair<std::uint32_t, std::size_t>> decode(std::string_view text, std::size_t at) {
  const std::size_t length = ::text::sequence_length(text, at);
  if (length < 2) return std::nullopt;
  std::uint32_t cp = static_cast<unsigned char>(text[at]) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return std::make_pair(cp, length);
}

bool starts(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

}  // namespace

error::Result<std::optional<std::string>> guard_unicode(std::string_view text, const Origin* origin) {
  std::vector<std::size_t> rewrite;  // offsets of characters to write as escapes
  // Where the parser stands: at a key or a value, inside which arrays ('[')
  // and inline tables ('{'), after which significant character ('\n' at a
  // line start), and whether a value may start here. A quote, '[' or '{'
  // opens a string, array or inline table only where a key or a value
  // starts; anywhere else it belongs to a bare word that the parser reads on
  // through, character by character.
  bool value = false;
  bool value_start = false;
  std::vector<char> open;
  char prev = '\n';
  auto opens_string = [&] {
    if (value) return value_start;
    return prev == '\n' || prev == '{' || prev == ',' || prev == '[' || prev == '.';
  };
  std::size_t i = starts(text, 0, "\xEF\xBB\xBF") ? 3 : 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    const bool quote = (c == '"' || c == '\'') && opens_string();
    if (c == '#') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (quote && starts(text, i, "\"\"\"")) {
      for (i += 3; i < n && !starts(text, i, "\"\"\""); ++i) {
        if (text[i] != '\\') continue;
        if (i + 1 >= n) break;
        const char next = text[i + 1];
        if (!ascii(next)) return error_at(text, i, "invalid escape sequence in a multi-line string", origin);
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n') {
          // A line-ending backslash: white space and line breaks are skipped.
          i += 1;
          while (i + 1 < n && (text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
          if (i + 1 < n && !ascii(text[i + 1])) rewrite.push_back(i + 1);
        } else {
          ++i;  // the escaped character
        }
      }
      i += 3;
      while (i < n && text[i] == '"') ++i;
    } else if (quote && c == '"') {
      for (++i; i < n && text[i] != '"' && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && i + 1 < n && text[i + 1] != '\n') ++i;
      }
      ++i;
    } else if (quote && starts(text, i, "\'\'\'")) {
      for (i += 3; i < n && !starts(text, i, "\'\'\'"); ++i) {
      }
      i += 3;
      while (i < n && text[i] == '\'') ++i;
    } else if (quote) {
      for (++i; i < n && text[i] != '\'' && text[i] != '\n'; ++i) {
      }
      ++i;
    } else if (!ascii(c)) {
      return error_at(text, i, "non-ASCII character outside a string or comment", origin);
    } else {
      const bool blank = c == ' ' || c == '\t' || c == '\r';
      if (c == ',' && !open.empty()) {
        value = open.back() == '[';
        value_start = value;
      } else if (c == '}' && !open.empty() && open.back() == '{') {
        open.pop_back();
        value = true;
        value_start = false;
      } else if (c == ']' && value && !open.empty() && open.back() == '[') {
        open.pop_back();
        value_start = false;
      } else if (c == '\n') {
        if (open.empty()) value = false;
        value_start = value && !open.empty() && open.back() == '[';
      } else if (!value) {
        if (c == '=') value = value_start = true;
      } else if (c == '[' && value_start) {
        open.push_back('[');
      } else if (c == '{' && value_start) {
        open.push_back('{');
        value = value_start = false;
      } else if (!blank) {
        value_start = false;
      }
      if (!blank) prev = c;
      ++i;
      continue;
    }
    prev = '"';  // after a string
    value_start = false;
  }
  if (rewrite.empty()) return std::optional<std::string>();

  std::string out;
  out.reserve(text.size() + 10 * rewrite.size());
  std::size_t copied = 0;
  for (std::size_t at : rewrite) {
    const auto cp = decode(text, at);
    if (!cp) continue;
    out.append(text.substr(copied, at - copied));
    char escape[16];
    std::snprintf(escape, sizeof escape, cp->first > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(cp->first));
    out += escape;
    copied = at + cp->second;
  }
  out.append(text.substr(copied));
  return std::optional<std::string>(std::move(out));
}

}  // namespace tomlio
