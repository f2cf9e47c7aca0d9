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

// Where the parser stands, token after token: at a key or a value, inside
// which arrays and inline tables, after which significant byte ('\n' at a
// line's start), and whether a value may start here. A quote opens a string
// only where a key or a value starts; anywhere else it belongs to a bare
// word that the parser reads on through, character by character, and so
// does a '[' or a '{'.
class Guard {
 public:
  Guard(std::string_view text, const Origin* origin)
      : text_(text), scanner_(text, byte_order_mark(text)), origin_(origin) {}

  error::Result<std::optional<std::string>> run() {
    const auto on_escape = [this](std::size_t at, const Escape&) { escape(at); };
    while (!refused_) {
      const bool string = may_open_string();
      // Only a multi-line basic string has escapes the parser asks about.
      multiline_basic_ = string && scanner_.at() < text_.size() && is_quote(text_[scanner_.at()]) &&
                         quote_at(text_, scanner_.at()) == Quote::multiline_basic;
      const Lexeme lexeme = scanner_.next(on_escape, string ? Quotes::open_strings : Quotes::in_words);
      if (lexeme.token == Token::end) break;
      if (!refused_) step(lexeme);
    }
    if (refused_) return error_at(text_, refused_at_, refusal_, origin_);
    return rewritten();
  }

 private:
  static bool is_quote(char c) { return c == '"' || c == '\''; }

  bool may_open_string() const {
    if (value_) return value_start_;
    return prev_ == '\n' || prev_ == '{' || prev_ == ',' || prev_ == '[' || prev_ == '.';
  }

  void refuse(std::size_t at, const char* why) {
    if (refused_) return;
    refused_ = true;
    refused_at_ = at;
    refusal_ = why;
  }

  // A backslash of a multi-line basic string. Followed by a non-ASCII
  // character it is no escape TOML knows, and the parser would ask whether
  // that character is white space; followed by white space, the parser
  // passes over it and asks that of the first character after it, which is
  // written as its escape when it is non-ASCII.
  void escape(std::size_t at) {
    if (!multiline_basic_ || at + 1 >= text_.size()) return;
    const char next = text_[at + 1];
    if (!ascii(next)) return refuse(at, "invalid escape sequence in a multi-line string");
    if (!skipped_after_backslash(next)) return;
    std::size_t after = at + 2;
    while (after < text_.size() && skipped_after_backslash(text_[after])) ++after;
    if (after < text_.size() && !ascii(text_[after])) rewrite_.push_back(after);
  }

  void step(const Lexeme& lexeme) {
    switch (lexeme.token) {
      case Token::blank:
      case Token::carriage_return:
      case Token::comment:
        return;
      case Token::string:
        prev_ = '"';
        value_start_ = false;
        return;
      case Token::word:
        for (std::size_t i = lexeme.begin; i < lexeme.end; ++i) {
          if (!ascii(text_[i])) return refuse(i, "non-ASCII character outside a string or comment");
        }
        if (value_) value_start_ = false;
        prev_ = text_[lexeme.end - 1];
        return;
      default:
        mark(lexeme.token, text_[lexeme.begin]);
    }
  }

  // A line break or a one-byte mark.
  void mark(Token token, char c) {
    if (token == Token::comma && !open_.empty()) {
      value_ = open_.back() == Token::open_bracket;
      value_start_ = value_;
    } else if (token == Token::close_brace && inside(Token::open_brace)) {
      open_.pop_back();
      value_ = true;
      value_start_ = false;
    } else if (token == Token::close_bracket && value_ && inside(Token::open_bracket)) {
      open_.pop_back();
      value_start_ = false;
    } else if (token == Token::line_break) {
      if (open_.empty()) value_ = false;
      value_start_ = value_ && inside(Token::open_bracket);
      c = '\n';
    } else if (!value_) {
      if (token == Token::equals) value_ = value_start_ = true;
    } else if (token == Token::open_bracket && value_start_) {
      open_.push_back(token);
    } else if (token == Token::open_brace && value_start_) {
      open_.push_back(token);
      value_ = value_start_ = false;
    } else {
      value_start_ = false;
    }
    prev_ = c;
  }

  bool inside(Token bracket) const { return !open_.empty() && open_.back() == bracket; }

  // The text with every character noted written as its escape, or nothing
  // when none is.
  std::optional<std::string> rewritten() const {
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

  std::string_view text_;
  Scanner scanner_;
  const Origin* origin_;
  bool value_ = false;
  bool value_start_ = false;
  std::vector<Token> open_;  // the arrays and inline tables open, innermost last
  char prev_ = '\n';
  bool multiline_basic_ = false;  // whether the token read is a multi-line basic string
  std::vector<std::size_t> rewrite_;  // offsets of characters to write as escapes
  bool refused_ = false;
  std::size_t refused_at_ = 0;
  const char* refusal_ = nullptr;
};

}  // namespace

error::Result<std::optional<std::string>> guard_unicode(std::string_view text, const Origin* origin) {
  return Guard(text, origin).run();
}

}  // namespace tomlio
