#include "platform/text/escape.hpp"

#include "platform/text/utf8.hpp"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool is_c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A C1 control: "\xC2" followed by 0x80 to 0x9F.
bool is_c1_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
         static_cast<unsigned char>(s[i + 1]) >= 0x80 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

void append_hex(std::string& out, unsigned char c) {
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

}  // namespace

bool has_controls(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (is_c0_or_del(static_cast<unsigned char>(s[i])) || is_c1_at(s, i)) return true;
  }
  return false;
}

void append_escaped(std::string& out, std::string_view s) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool c1 = is_c1_at(s, i);
    if (!c1 && !is_c0_or_del(c)) continue;
    out.append(s.substr(copied, i - copied));
    if (c1) {
      const auto code = static_cast<unsigned char>(s[i + 1] & 0xFF);
      out.append("\\u{");
      append_hex(out, code);
      out.push_back('}');
      ++i;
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
