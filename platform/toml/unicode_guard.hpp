// A check of a TOML document's non-ASCII text before the parser reads it.
//
// The parser (toml++ 3.3) asks of every character it meets outside a string
// or comment, and of the characters after a backslash in a multi-line basic
// string, whether it is white space. Its table for non-ASCII characters has
// holes (U+00A1–U+0499, U+2D0E–U+3107 but U+3000, U+FB06–U+FEFE): for those
// it runs into a point it assumes unreachable, which is undefined behaviour
// (a trap in a sanitizer build). This check keeps every such character from
// that question:
//  - outside strings and comments TOML allows no non-ASCII character at all
//    (a byte-order mark at the very start excepted): the document is refused;
//  - a backslash followed by a non-ASCII character in a multi-line basic
//    string is no escape TOML knows: refused as well;
//  - after a line-ending backslash of a multi-line basic string, the first
//    character that ends the skipped white space is valid text; when it is
//    non-ASCII it is rewritten as its \u/\U escape, which reads the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "platform/error/error.hpp"
#include "platform/toml/position.hpp"
#include "platform/toml/structure.hpp"

namespace tomlio {

// The check, told what a Structure of `text` reads: where strings open is
// where it tells (elsewhere a quote belongs to a bare word, which the parser
// reads on through, character by character). The parser runs it together
// with the key check, in one pass (document.cpp).
class UnicodeGuard {
 public:
  UnicodeGuard(std::string_view text, const Origin* origin) : text_(text), origin_(origin) {}

  // An escape of the string that starts at `token_at`, its backslash at `at`.
  void escape(std::size_t token_at, std::size_t at);
  // A token read; false once the document is refused.
  bool see(const Lexeme& lexeme) {
    if (refused_) return false;
    if (lexeme.token != Token::word) return true;
    for (std::size_t i = lexeme.begin; i < lexeme.end; ++i) {
      if (static_cast<unsigned char>(text_[i]) >= 0x80) return refuse(i, "non-ASCII character outside a string or comment");
    }
    return true;
  }

  bool refused() const { return refused_; }
  // Why the document was refused ("<reason> at line L, column C", at the
  // place in the text `text` was rewritten from when there is an `origin`),
  // or the text to parse instead (nothing when it may go as it is).
  error::Result<std::optional<std::string>> result() const;

 private:
  bool refuse(std::size_t at, const char* why);
  std::optional<std::string> rewritten() const;

  std::string_view text_;
  const Origin* origin_;
  std::vector<std::size_t> rewrite_;  // offsets of characters to write as escapes
  bool refused_ = false;
  std::size_t refused_at_ = 0;
  const char* refusal_ = nullptr;
};

}  // namespace tomlio
