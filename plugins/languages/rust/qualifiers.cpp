#include "plugins/languages/rust/qualifiers.hpp"

#include <cstddef>

namespace plugins::rust {
namespace {

enum class Tok { End, Ident, Literal, Punct };

struct Token {
  Tok kind = Tok::End;
  std::size_t begin = 0;
  std::size_t end = 0;
};

bool digit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10U; }
bool ident_start(unsigned char c) { return c == '_' || static_cast<unsigned>((c | 0x20) - 'a') < 26U || c >= 0x80; }
bool ident_char(unsigned char c) { return ident_start(c) || digit(c); }
bool space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Just enough of Rust's lexical grammar to tell code tokens from comments,
// strings, characters and lifetimes. It never fails: an unterminated string
// or comment runs to the end of the text.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  Token next() {
    skip_trivia();
    if (i_ >= s_.size()) return Token{Tok::End, i_, i_};
    const std::size_t begin = i_;
    const auto c = static_cast<unsigned char>(s_[i_]);
    if (ident_start(c)) return word(begin);
    if (c == '"') {
      skip_quoted('"');
      return Token{Tok::Literal, begin, i_};
    }
    if (c == '\'') return quote(begin);
    if (digit(c)) {
      while (i_ < s_.size() && ident_char(static_cast<unsigned char>(s_[i_]))) ++i_;
      return Token{Tok::Literal, begin, i_};
    }
    ++i_;
    return Token{Tok::Punct, begin, i_};
  }

  std::string_view text(const Token& t) const { return s_.substr(t.begin, t.end - t.begin); }

 private:
  // Every step below keeps the position within the text (i_ <= size): a
  // text may end anywhere, inside a string, after a backslash, in a comment.
  bool at(std::string_view two) const { return i_ <= s_.size() && s_.compare(i_, two.size(), two) == 0; }

  void skip_trivia() {
    for (;;) {
      while (i_ < s_.size() && space(static_cast<unsigned char>(s_[i_]))) ++i_;
      if (at("//")) {
        const std::size_t eol = s_.find('\n', i_);
        i_ = eol == std::string_view::npos ? s_.size() : eol;
        continue;
      }
      if (at("/*")) {  // block comments nest
        i_ += 2;
        for (std::size_t depth = 1; depth > 0 && i_ < s_.size();) {
          if (at("/*")) {
            ++depth;
            i_ += 2;
          } else if (at("*/")) {
            --depth;
            i_ += 2;
          } else {
            ++i_;
          }
        }
        continue;
      }
      return;
    }
  }

  // From an opening quote past its closing one; a backslash escapes the
  // byte after it, when there is one.
  void skip_quoted(char quote) {
    ++i_;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '\\') {
        if (i_ < s_.size()) ++i_;
      } else if (c == quote) {
        return;
      }
    }
  }

  // At `#…#"` or `"` after an `r` prefix: past the closing quote and as many
  // hashes; false (nothing consumed) when no quote follows the hashes.
  bool raw_string() {
    std::size_t j = i_;
    while (j < s_.size() && s_[j] == '#') ++j;
    if (j >= s_.size() || s_[j] != '"') return false;
    const std::size_t hashes = j - i_;
    for (++j; j < s_.size(); ++j) {
      if (s_[j] != '"') continue;
      std::size_t k = j + 1;
      while (k < s_.size() && k - j - 1 < hashes && s_[k] == '#') ++k;
      if (k - j - 1 == hashes) {
        i_ = k;
        return true;
      }
    }
    i_ = s_.size();
    return true;
  }

  Token word(std::size_t begin) {
    while (i_ < s_.size() && ident_char(static_cast<unsigned char>(s_[i_]))) ++i_;
    const std::string_view w = s_.substr(begin, i_ - begin);
    if (i_ < s_.size()) {
      const char c = s_[i_];
      if ((w == "r" || w == "br" || w == "cr") && (c == '"' || c == '#')) {
        if (raw_string()) return Token{Tok::Literal, begin, i_};
        if (w == "r") {  // a raw identifier, r#name
          ++i_;
          while (i_ < s_.size() && ident_char(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        return Token{Tok::Ident, begin, i_};
      }
      if ((w == "b" || w == "c") && c == '"') {
        skip_quoted('"');
        return Token{Tok::Literal, begin, i_};
      }
      if (w == "b" && c == '\'') {
        skip_quoted('\'');
        return Token{Tok::Literal, begin, i_};
      }
    }
    return Token{Tok::Ident, begin, i_};
  }

  // A character literal ('a', '\n', 'é') or a lifetime ('a, 'static).
  Token quote(std::size_t begin) {
    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\\') {
      skip_quoted('\'');
      return Token{Tok::Literal, begin, i_};
    }
    std::size_t j = i_ + 1;
    if (j < s_.size()) {
      const auto lead = static_cast<unsigned char>(s_[j]);
      j += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    if (j < s_.size() && s_[j] == '\'') {
      i_ = j + 1;
      return Token{Tok::Literal, begin, i_};
    }
    ++i_;
    while (i_ < s_.size() && ident_char(static_cast<unsigned char>(s_[i_]))) ++i_;
    return Token{Tok::Punct, begin, i_};
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

bool is_word(const Lexer& lx, const Token& t, std::string_view w) { return t.kind == Tok::Ident && lx.text(t) == w; }

// `unsafe` that opens an extern block: `extern`, an optional ABI string, `{`.
bool opens_extern_block(Lexer ahead) {
  if (!is_word(ahead, ahead.next(), "extern")) return false;
  Token t = ahead.next();
  if (t.kind == Tok::Literal) t = ahead.next();
  return t.kind == Tok::Punct && ahead.text(t) == "{";
}

bool qualifies_item(Lexer ahead) {
  const Token t = ahead.next();
  return is_word(ahead, t, "fn") || is_word(ahead, t, "static");
}

}  // namespace

std::optional<std::string> blank_qualifiers(std::string_view text) {
  std::optional<std::string> out;
  if (text.find("safe") == std::string_view::npos) return out;
  Lexer lx(text);
  for (Token t = lx.next(); t.kind != Tok::End; t = lx.next()) {
    if (t.kind != Tok::Ident) continue;
    const std::string_view w = lx.text(t);
    const bool blank = (w == "unsafe" && opens_extern_block(lx)) || (w == "safe" && qualifies_item(lx));
    if (!blank) continue;
    if (!out) out.emplace(text);
    out->replace(t.begin, t.end - t.begin, t.end - t.begin, ' ');
  }
  return out;
}

}  // namespace plugins::rust
