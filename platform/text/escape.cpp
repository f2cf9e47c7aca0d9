#include "platform/text/escape.hpp"

#include "platform/text/utf8.hpp"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool is_c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The code point of the character at `s[i]` when it is one written as
// "\u{…}" (a C1 control, a bidirectional control or a zero-width
// character), else 0; `length` is its length in bytes.
char32_t hidden_at(std::string_view s, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0U; };
  const unsigned lead = byte(0);
  if (lead == 0xC2) {
    // C1: U+0080 to U+009F.
    const unsigned b1 = byte(1);
    if (b1 < 0x80 || b1 > 0x9F) return 0;
    length = 2;
    return b1;
  }
  if (lead == 0xD8) {
    if (byte(1) != 0x9C) return 0;  // U+061C ARABIC LETTER MARK
    length = 2;
    return 0x061C;
  }
  if (lead == 0xE2) {
    const unsigned b1 = byte(1);
    const unsigned b2 = byte(2);
    const bool hidden = (b1 == 0x80 && ((b2 >= 0x8B && b2 <= 0x8F) || (b2 >= 0xAA && b2 <= 0xAE))) ||
                        (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
    if (!hidden) return 0;
    length = 3;
    return 0x2000 + ((b1 & 0x3F) << 6) + (b2 & 0x3F);
  }
  if (lead == 0xEF) {
    if (byte(1) != 0xBB || byte(2) != 0xBF) return 0;  // U+FEFF ZERO WIDTH NO-BREAK SPACE
    length = 3;
    return 0xFEFF;
  }
  return 0;
}

void append_hex(std::string& out, unsigned char c) {
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

// "\u{…}" with the code point's hex digits, no leading zeros.
void append_code_point(std::string& out, char32_t code) {
  out.append("\\u{");
  int shift = 20;
  while (shift > 0 && (code >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 15]);
  out.push_back('}');
}

}  // namespace

bool has_controls(std::string_view s) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (is_c0_or_del(c)) return true;
    if (c >= 0xC2 && hidden_at(s, i, length) != 0) return true;
  }
  return false;
}

void append_escaped(std::string& out, std::string_view s) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = 1;
    const char32_t hidden = c >= 0xC2 ? hidden_at(s, i, length) : 0;
    if (hidden == 0 && !is_c0_or_del(c)) continue;
    out.append(s.substr(copied, i - copied));
    if (hidden != 0) {
      append_code_point(out, hidden);
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c == '\t') {
      out.append("\\t");
    } else {
      out.append("\\x");
      append_hex(out, c);
    }
    i += length - 1;
    copied = i + 1;
  }
  out.append(s.substr(copied));
}

std::string escape_controls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_escaped(out, s);
  return out;
}

std::string shown_path(const std::filesystem::path& path) { return escape_controls(display_path(path)); }

}  // namespace text
