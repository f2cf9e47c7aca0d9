#include "platform/toml/newer_syntax.hpp"

#include <cstddef>

#include "platform/text/utf8.hpp"
#include "platform/toml/scanner.hpp"
#include "platform/toml/structure.hpp"

namespace tomlio {

namespace {

// What an inline table expects next, as the text's structure tells where
// its keys and values start.
enum class Slot : unsigned char {
  key,          // a key (after its brace or a comma)
  in_key,       // more of a key, or its "="
  value,        // a value (after "=")
  after_value,  // a comma or its closing brace (more of a date or number too)
};

Slot slot_of(const Structure& structure) {
  if (structure.in_key()) return structure.key_parts() == 0 ? Slot::key : Slot::in_key;
  return structure.value_may_start() ? Slot::value : Slot::after_value;
}

// A word, or a "\r" that begins no line break: the lowering passes over
// either alike, as part of a key or a value, for the parser to judge.
bool is_word(Token token) { return token == Token::word || token == Token::carriage_return; }

class Lowering {
 public:
  explicit Lowering(std::string_view text) : text_(text), structure_(text), out_{std::string(), Origin(text)} {
    out_.text.reserve(text.size());
  }

  Lowered run() {
    const auto on_escape = [this](std::size_t at, const Escape& escape) { rewrite(at, escape); };
    while (!faulty_) {
      // Where the token stands: only in an inline table is anything judged.
      const bool in_table = structure_.innermost() == Token::open_brace;
      const Slot slot = in_table ? slot_of(structure_) : Slot::key;
      const Lexeme lexeme = structure_.next(on_escape);
      if (lexeme.token == Token::end) break;
      if (lexeme.token == Token::string && lexeme.string.fault != nullptr) {
        faulty_ = true;
        break;
      }
      if (in_table) in_inline_table(slot, lexeme);
      if (structure_.opened() == Token::open_brace) ++braces_;
      if (structure_.closed() != Token::end) closed(lexeme);
    }
    copy_to(text_.size());
    // An inline table left open: its line breaks still count.
    if (held_breaks_ > 0) put_back_breaks();
    return std::move(out_);
  }

 private:
  // The text as written up to `to` goes out as it is.
  void copy_to(std::size_t to) {
    if (to > copied_) out_.text.append(text_.substr(copied_, to - copied_));
    copied_ = to;
  }
  // The text as written from `copied_` to `to` is written as `with`.
  void replace(std::size_t from, std::size_t to, std::string_view with) {
    copy_to(from);
    out_.text.append(with);
    copied_ = to;
    if (with.size() != to - from) out_.origin.anchor(out_.text.size(), copied_);
  }
  void put_back_breaks() {
    out_.text.append(held_breaks_, '\n');
    held_breaks_ = 0;
    out_.origin.anchor(out_.text.size(), copied_);
  }

  void rewrite(std::size_t at, const Escape& escape) {
    if (!escape.newer) return;
    if (text_[at + 1] == 'e') return replace(at, escape.end, "\\u001B");
    const char digits[] = {'\\', 'u', '0', '0', text_[at + 2], text_[at + 3]};
    replace(at, escape.end, std::string_view(digits, sizeof digits));
  }

  // A token of an inline table, read where `slot` says.
  void in_inline_table(Slot slot, const Lexeme& lexeme) {
    const Token token = lexeme.token;
    if (token == Token::blank) return;
    switch (slot) {
      case Slot::key:
        if (token == Token::line_break) return hold_break(lexeme);
        if (token == Token::comment) return drop_comment(lexeme);
        if (token == Token::close_brace) return drop_last_comma();
        if (is_word(token) || token == Token::string || token == Token::dot) {
          comma_ = false;
          return;
        }
        break;
      case Slot::in_key:
        if (is_word(token) || token == Token::string || token == Token::dot || token == Token::equals) return;
        break;
      case Slot::value:
        if (is_word(token) || token == Token::string) {
          ended_ = false;
          return;
        }
        if (token == Token::open_bracket || token == Token::open_brace) return;
        break;
      case Slot::after_value:
        if (token == Token::line_break || token == Token::comment) {
          // Nothing of the value may follow.
          ended_ = true;
          return token == Token::line_break ? hold_break(lexeme) : drop_comment(lexeme);
        }
        if (token == Token::close_brace) return;
        // A date's time after its blank, a number's fraction.
        if ((is_word(token) || token == Token::dot) && !ended_) return;
        if (token == Token::comma) {
          comma_ = true;
          comma_written_ = lexeme.begin;
          comma_lowered_ = out_.text.size() + (lexeme.begin - copied_);
          return;
        }
        break;
    }
    // No TOML: the rest goes as it is.
    faulty_ = true;
  }

  // A comment where TOML 1.1 allows one goes, unless it holds what no
  // comment may (a control character but the tab, bytes that are no UTF-8):
  // then it stays, for the parser to refuse.
  void drop_comment(const Lexeme& lexeme) {
    const std::string_view comment = text_.substr(lexeme.begin, lexeme.end - lexeme.begin);
    for (const char c : comment) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
        faulty_ = true;
        return;
      }
    }
    if (!::text::is_valid_utf8(comment)) {
      faulty_ = true;
      return;
    }
    replace(lexeme.begin, lexeme.end, "");
  }

  // A line break where TOML 1.1 allows one: a blank for each of its bytes.
  void hold_break(const Lexeme& lexeme) {
    replace(lexeme.begin, lexeme.end, std::string_view("  ", lexeme.end - lexeme.begin));
    ++held_breaks_;
  }

  // The brace that closes an inline table where a key may start: the comma
  // after its last value goes.
  void drop_last_comma() {
    if (!comma_) return;
    if (comma_written_ >= copied_) {
      replace(comma_written_, comma_written_ + 1, " ");
    } else {
      out_.text[comma_lowered_] = ' ';
    }
  }

  // An array or an inline table closed: the value it is complete. After
  // the outermost inline table, the line breaks taken out of it go back.
  void closed(const Lexeme& lexeme) {
    ended_ = true;
    comma_ = false;
    if (structure_.closed() != Token::open_brace) return;
    --braces_;
    if (braces_ == 0 && held_breaks_ > 0) {
      copy_to(lexeme.end);
      put_back_breaks();
    }
  }

  std::string_view text_;
  Structure structure_;
  Lowered out_;
  std::size_t copied_ = 0;  // the text as written up to here has gone out
  std::size_t braces_ = 0;  // the inline tables open
  // Line breaks taken out of the inline tables open, to put back after them.
  std::size_t held_breaks_ = 0;
  // After a value of the innermost inline table, whether a line break or a
  // comment came.
  bool ended_ = false;
  // A comma after a value of the innermost inline table, followed by nothing
  // but blanks, line breaks and comments yet: its offset in the text as
  // written and its offset in the text lowered.
  bool comma_ = false;
  std::size_t comma_written_ = 0;
  std::size_t comma_lowered_ = 0;
  bool faulty_ = false;
};

}  // namespace

Lowered lower_newer_syntax(std::string_view text) { return Lowering(text).run(); }

}  // namespace tomlio
