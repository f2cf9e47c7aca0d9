#include "platform/toml/unicode_guard.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/text/utf8.hpp"
#include "platform/toml/position.hpp"
#include "platform/toml/scanner.hpp"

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

// The white space the parser passes over after a backslash in a multi-line
// basic string.
bool skipped_after_backslash(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool UnicodeGuard::refuse(std::size_t at, const char* why) {
  if (!refused_) {
    refused_ = true;
    refused_at_ = at;
    refusal_ = why;
  }
  return false;
}

// A backslash of a basic string. In a multi-line one, followed by a
// non-ASCII character it is no escape TOML knows, and the parser would ask
// whether that character is white space; followed by white space, the
// parser passes over it and asks that of the first character after it,
// which is written as its escape when it is non-ASCII.
void UnicodeGuard::escape(std::size_t token_at, std::size_t at) {
  if (at + 1 >= text_.size() || quote_at(text_, token_at) != Quote::multiline_basic) return;
  const char next = text_[at + 1];
  if (!ascii(next)) {
    refuse(at, "invalid escape sequence in a multi-line string");
    return;
  }
  if (!skipped_after_backslash(next)) return;
  std::size_t after = at + 2;
  while (after < text_.size() && skipped_after_backslash(text_[after])) ++after;
  if (after < text_.size() && !ascii(text_[after])) rewrite_.push_back(after);
}

error::Result<std::optional<std::string>> UnicodeGuard::result() const {
  if (refused_) return error_at(text_, refused_at_, refusal_, origin_);
  return rewritten();
}

// The text with every character noted written as its escape, or nothing
// when none is.
std::optional<std::string> UnicodeGuard::rewritten() const {
  if (rewrite_.empty()) return std::nullopt;
  std::string out;
  out.reserve(text_.size() + 10 * rewrite_.size());
  std::size_t copied = 0;
  for (std::size_t at : rewrite_) {
    const auto cp = decode(text_, at);
    if (!cp) continue;
    out.append(text_.substr(copied, at - copied));
    char escape[16];
    std::snprintf(escape, sizeof escape, cp->first > 0xFFFF ? "\\U%08X" : "\\u%04X",
                  static_cast<unsigned>(cp->first));
    out += escape;
    copied = at + cp->second;
  }
  out.append(text_.substr(copied));
  return out;
}

}  // namespace tomlio
