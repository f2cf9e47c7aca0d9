#include "platform/toml/newer_syntax.hpp"

#include <cstddef>
#include <vector>

#include "platform/text/utf8.hpp"
#include "platform/toml/scanner.hpp"

namespace tomlio {

namespace {

// Past this many arrays and inline tables open, the rest of the text goes
// as it is: the parser refuses values nested half as deep.
constexpr std::size_t kMostOpen = 512;

// What an inline table expects next.
enum class Slot : unsigned char {
  key,          // a key (after its brace or a comma)
  in_key,       // more of a key, or its "="
  value,        // a value (after "=")
  after_value,  // a comma or its closing brace (more of a date or number too)
};

// An array or inline table open where the text is read.
struct Nesting {
  explicit Nesting(char opened) : bracket(opened) {}

  char bracket;  // '[' an array (or a table header), '{' an inline table
  Slot slot = Slot::key;
  bool ended = false;  // after a value, whether a line break or comment came
  // A comma after a value of the inline table, followed by nothing but
  // blanks, line breaks and comments yet: its offset in the text as written
  // and its offset in the text lowered.
  bool comma = false;
  std::size_t comma_written = 0;
  std::size_t comma_lowered = 0;
};

// A word, or a "\r" that begins no line break: the lowering passes over
// either alike, as part of a key or a value, for the parser to judge.
bool is_word(Token token) { return token == Token::word || token == Token::carriage_return; }

class Lowering {
 public:
  explicit Lowering(std::string_view text) : text_(text), scanner_(text), out_{std::string(), Origin(text)} {
    out_.text.reserve(text.size());
  }

  Lowered run() {
    const auto on_escape = [this](std::size_t at, const Escape& escape) { rewrite(at, escape); };
    while (!faulty_) {
      const Lexeme lexeme = scanner_.next(on_escape);
      if (lexeme.token == Token::end) break;
      step(lexeme);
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

  Nesting* top() { return open_.empty() ? nullptr : &open_.back(); }

  // A value of the innermost inline table is complete.
  void settle() {
    if (Nesting* open = top(); open != nullptr && open->bracket == '{') {
      open->slot = Slot::after_value;
      open->ended = true;
    }
  }

  void step(const Lexeme& lexeme) {
    if ((lexeme.token == Token::string && lexeme.string.fault != nullptr) || open_.size() > kMostOpen) {
      faulty_ = true;
      return;
    }
    Nesting* open = top();
    if (open != nullptr && open->bracket == '{') return in_inline_table(*open, lexeme);
    switch (lexeme.token) {
      case Token::open_bracket:
        open_.push_back(Nesting('['));
        return;
      case Token::open_brace:
        open_.push_back(Nesting('{'));
        ++braces_;
        return;
      case Token::close_bracket:
        if (open != nullptr) {
          open_.pop_back();
          settle();
        }
        return;
      default:
        return;
    }
  }

  void in_inline_table(Nesting& open, const Lexeme& lexeme) {
    const Token token = lexeme.token;
    if (token == Token::blank) return;
    switch (open.slot) {
      case Slot::key:
        if (token == Token::line_break) return hold_break(lexeme);
        if (token == Token::comment) return drop_comment(lexeme);
        if (token == Token::close_brace) return close(lexeme);
        if (is_word(token) || token == Token::string || token == Token::dot) {
          open.comma = false;
          open.slot = Slot::in_key;
          return;
        }
        break;
      case Slot::in_key:
        if (is_word(token) || token == Token::string || token == Token::dot) return;
        if (token == Token::equals) {
          open.slot = Slot::value;
          return;
        }
        break;
      case Slot::value:
        if (is_word(token) || token == Token::string) {
          open.slot = Slot::after_value;
          open.ended = false;
          return;
        }
        if (token == Token::open_bracket || token == Token::open_brace) {
          open_.push_back(Nesting(token == Token::open_bracket ? '[' : '{'));
          if (token == Token::open_brace) ++braces_;
          return;
        }
        break;
      case Slot::after_value:
        if (token == Token::line_break || token == Token::comment) {
          // Nothing of the value may follow.
          open.ended = true;
          return token == Token::line_break ? hold_break(lexeme) : drop_comment(lexeme);
        }
        if (token == Token::close_brace) return close(lexeme);
        // A date's time after its blank, a number's fraction.
        if ((is_word(token) || token == Token::dot) && !open.ended) return;
        if (token == Token::comma) {
          open.slot = Slot::key;
          open.comma = true;
          open.comma_written = lexeme.begin;
          open.comma_lowered = out_.text.size() + (lexeme.begin - copied_);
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

  void close(const Lexeme& lexeme) {
    Nesting& open = open_.back();
    if (open.slot == Slot::key && open.comma) {
      if (open.comma_written >= copied_) {
        replace(open.comma_written, open.comma_written + 1, " ");
      } else {
        out_.text[open.comma_lowered] = ' ';
      }
    }
    open_.pop_back();
    --braces_;
    settle();
    if (braces_ == 0 && held_breaks_ > 0) {
      copy_to(lexeme.end);
      put_back_breaks();
    }
  }

  std::string_view text_;
  Scanner scanner_;
  Lowered out_;
  std::size_t copied_ = 0;  // the text as written up to here has gone out
  // The brackets and braces open where the text is read, innermost last.
  std::vector<Nesting> open_;
  std::size_t braces_ = 0;  // the inline tables among them
  // Line breaks taken out of the inline tables open, to put back after them.
  std::size_t held_breaks_ = 0;
  bool faulty_ = false;
};

}  // namespace

Lowered lower_newer_syntax(std::string_view text) { return Lowering(text).run(); }

}  // namespace tomlio
