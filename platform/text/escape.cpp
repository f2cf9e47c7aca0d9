#include "platform/text/escape.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "platform/text/joining.hpp"
#include "platform/text/prefilter.hpp"
#include "platform/text/unicode_tables.hpp"
#include "platform/text/utf8.hpp"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool is_c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The code point of the character at `s[i]` (a lead byte of 0xC2 or above)
// when it is one written as "\u{…}", else 0; `length` is its length in
// bytes, or the length of the run that stays as it is (a joiner that joins,
// the tags of a flag). A sequence that is not well-formed is no such
// character.
char32_t hidden_at(std::string_view s, std::size_t i, std::size_t& length) {
  const std::size_t n = sequence_length(s, i);
  if (n < 2) return 0;
  length = n;
  if (!kHiddenLeadBytes[static_cast<unsigned char>(s[i])]) return 0;
  const char32_t cp = decode_at(s, i, n);
  if (!is_hidden(cp)) return 0;
  if (const std::size_t kept = kept_length(s, i, cp, n); kept != 0) {
    length = kept;
    return 0;
  }
  return cp;
}

// "\u{…}" with the code point's hex digits, no leading zeros.
void append_code_point(std::string& out, char32_t code) {
  out.append("\\u{");
  int shift = 20;
  while (shift > 0 && (code >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 15]);
  out.push_back('}');
}

bool quoted_form(const EscapeOptions& options) { return options.form == EscapeForm::quoted; }

// Whether the ASCII byte at `s[i]` stays as it is.
bool keeps_ascii(std::string_view s, std::size_t i, const EscapeOptions& options) {
  const char c = s[i];
  if (quoted_form(options) && (c == '"' || c == '\\')) return false;
  if (!is_c0_or_del(static_cast<unsigned char>(c))) return true;
  if (!options.multi_line) return false;
  return c == '\n' || c == '\t' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n');
}

void append_ascii_escape(std::string& out, char c, const EscapeOptions& options) {
  switch (c) {
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default: break;
  }
  if (quoted_form(options)) {
    if (c == '\0') {
      out.append("\\0");
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      append_code_point(out, static_cast<unsigned char>(c));
    }
    return;
  }
  const auto byte = static_cast<unsigned char>(c);
  out.append("\\x");
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

}  // namespace

bool is_hidden(char32_t cp) {
  static constexpr BlockBits kBlocks = blocks_of(unicode::kHidden);
  if (cp < 0x80 || cp >= 0x110000 || !in_blocks(kBlocks, cp)) return false;
  const auto* end = std::end(unicode::kHidden);
  const auto* it = std::upper_bound(std::begin(unicode::kHidden), end, cp,
                                    [](char32_t c, const unicode::Range& r) { return c < r.first; });
  return it != std::begin(unicode::kHidden) && cp <= (it - 1)->last;
}

bool has_controls(std::string_view s, const EscapeOptions& options) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!keeps_ascii(s, i, options)) return true;
    } else if (c >= 0xC2) {
      std::size_t length = 1;
      if (hidden_at(s, i, length) != 0) return true;
      i += length - 1;
    }
  }
  return false;
}

bool has_controls(std::string_view s) { return has_controls(s, EscapeOptions{}); }

void append_escaped(std::string& out, std::string_view s, const EscapeOptions& options) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = 1;
    char32_t hidden = 0;
    if (c < 0x80) {
      if (keeps_ascii(s, i, options)) continue;
    } else {
      if (c < 0xC2) continue;
      hidden = hidden_at(s, i, length);
      if (hidden == 0) {
        i += length - 1;
        continue;
      }
    }
    out.append(s.substr(copied, i - copied));
    if (hidden != 0) append_code_point(out, hidden);
    else append_ascii_escape(out, s[i], options);
    i += length - 1;
    copied = i + 1;
  }
  out.append(s.substr(copied));
}

void append_escaped(std::string& out, std::string_view s) { append_escaped(out, s, EscapeOptions{}); }

std::string escape_controls(std::string_view s, const EscapeOptions& options) {
  std::string out;
  out.reserve(s.size());
  append_escaped(out, s, options);
  return out;
}

std::string escape_controls(std::string_view s) { return escape_controls(s, EscapeOptions{}); }

std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  append_escaped(out, s, EscapeOptions{EscapeForm::quoted, false});
  out.push_back('"');
  return out;
}

std::string shown_path(const std::filesystem::path& path) { return escape_controls(display_path(path)); }

}  // namespace text
