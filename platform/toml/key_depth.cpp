#include "platform/toml/key_depth.hpp"

#include <string>
#include <utility>
#include <vector>

#include "platform/toml/position.hpp"
#include "platform/toml/scanner.hpp"

namespace tomlio {

namespace {

// An array or an inline table being read, and the depth of the key that
// holds it: an array's elements and an inline table's keys start there.
struct Open {
  Token bracket;  // open_bracket or open_brace
  std::size_t depth;
};

// Where the parser stands, token after token: reading a key (or a table
// header) or a value, inside which arrays and inline tables. A string opens
// only where a part of a key or a value starts; elsewhere a quote is read
// on as a byte of the word it stands in.
class KeyCheck {
 public:
  KeyCheck(std::string_view text, std::size_t most_keys_and_values, const Origin* origin)
      : text_(text), scanner_(text, byte_order_mark(text)), most_(most_keys_and_values), origin_(origin) {}

  error::Result<void> run() {
    while (true) {
      const Lexeme lexeme = scanner_.next(may_open_string() ? Quotes::open_strings : Quotes::in_words);
      switch (lexeme.token) {
        case Token::end:
          if (over_bound()) return too_many();
          return {};
        case Token::blank:
        case Token::carriage_return:
        case Token::comment:
          continue;
        case Token::line_break:
          line_break();
          continue;
        default:
          break;
      }
      const bool first = std::exchange(line_start_, false);
      if (over_bound()) return too_many();
      if (!step(lexeme, first)) return too_deep();
    }
  }

 private:
  bool may_open_string() const { return key_ ? part_start_ : value_start_; }
  bool inside(Token bracket) const { return !open_.empty() && open_.back().bracket == bracket; }

  // One more key or value, at `at`.
  void count(std::size_t at) {
    if (keys_and_values_++ == most_) too_many_at_ = at;
  }
  bool over_bound() const { return keys_and_values_ > most_; }

  void start_key(std::size_t depth) {
    key_ = true;
    header_ = false;
    base_ = depth;
    parts_ = 0;
    part_start_ = true;
  }
  void start_value(std::size_t depth) {
    key_ = false;
    value_depth_ = depth;
    value_start_ = true;
  }

  // A line's end outside arrays and inline tables starts a key, under the
  // last table header.
  void line_break() {
    if (!open_.empty()) return;
    start_key(table_depth_);
    line_start_ = true;
  }

  // A token that is no blank, comment or line break; false when it makes a
  // key too deep.
  bool step(const Lexeme& lexeme, bool first) {
    if (inside(Token::open_brace) && (lexeme.token == Token::comma || lexeme.token == Token::close_brace)) {
      inline_table_mark(lexeme.token);
      return true;
    }
    if (key_) return key_token(lexeme, first);
    value_token(lexeme);
    return true;
  }

  // A comma starts the next key of an inline table; its brace ends it, a
  // value complete.
  void inline_table_mark(Token token) {
    if (token == Token::comma) {
      start_key(open_.back().depth);
      return;
    }
    open_.pop_back();
    key_ = false;
    value_start_ = false;
  }

  // One more part of the current key, at `at`; false when it is too deep. A
  // key starts at its first part, a table header at its "[".
  bool add_part(std::size_t at) {
    if (parts_ == 0 && !header_) key_at_ = at;
    ++parts_;
    count(at);
    return base_ + parts_ <= kMaxKeyDepth;
  }

  // "[" or "[[" at a line's start: a table header, whose parts count from
  // the root.
  void start_header(const Lexeme& lexeme) {
    header_ = true;
    base_ = 0;
    parts_ = 0;
    part_start_ = true;
    key_at_ = lexeme.begin;
    if (lexeme.end < text_.size() && text_[lexeme.end] == '[') scanner_.next();
  }

  bool key_token(const Lexeme& lexeme, bool first) {
    switch (lexeme.token) {
      case Token::open_bracket:
        if (first && open_.empty()) {
          start_header(lexeme);
          return true;
        }
        break;
      case Token::dot:
        // A dot with no part before it stands after an empty one.
        if (parts_ == 0 && !add_part(lexeme.begin)) return false;
        if (!add_part(lexeme.begin)) return false;
        part_start_ = true;
        return true;
      case Token::close_bracket:
        if (header_) {
          // The rest of the line holds no key and no value.
          table_depth_ = parts_;
          key_ = false;
          value_start_ = false;
          return true;
        }
        break;
      case Token::equals:
        if (!header_) {
          start_value(base_ + parts_);
          return true;
        }
        break;
      default:
        break;
    }
    if (part_start_ && parts_ == 0 && !add_part(lexeme.begin)) return false;
    part_start_ = false;
    return true;
  }

  void value_token(const Lexeme& lexeme) {
    const Token token = lexeme.token;
    if (value_start_) {
      if (token != Token::close_bracket && token != Token::comma) count(lexeme.begin);
      if (token == Token::open_bracket) {
        open_.push_back({token, value_depth_});
        return;
      }
      if (token == Token::open_brace) {
        open_.push_back({token, value_depth_});
        start_key(value_depth_);
        return;
      }
    }
    if (inside(Token::open_bracket) && token == Token::comma) {
      start_value(open_.back().depth);
      return;
    }
    if (inside(Token::open_bracket) && token == Token::close_bracket) open_.pop_back();
    value_start_ = false;
  }

  error::Error too_deep() const {
    return error_at(text_, key_at_, "key nested more than " + std::to_string(kMaxKeyDepth) + " levels deep", origin_);
  }
  error::Error too_many() const {
    return error_at(text_, too_many_at_,
                    "more than " + std::to_string(most_) + " keys and values in the document", origin_);
  }

  std::string_view text_;
  Scanner scanner_;
  std::size_t most_;
  const Origin* origin_;
  // The keys and values so far, and where the first past the bound starts.
  std::size_t keys_and_values_ = 0, too_many_at_ = 0;
  std::vector<Open> open_;
  std::size_t table_depth_ = 0;  // the parts of the last table header
  // Reading a key: its depth before its own parts, the parts so far, where
  // it starts, and whether a part (and so a quoted one) may start here.
  bool key_ = true, header_ = false, line_start_ = true, part_start_ = true;
  std::size_t base_ = 0, parts_ = 0, key_at_ = 0;
  // Reading a value: the depth of its key, and whether a value (a string,
  // an array, an inline table) may start here.
  std::size_t value_depth_ = 0;
  bool value_start_ = false;
};

}  // namespace

error::Result<void> check_keys(std::string_view text, std::size_t most_keys_and_values, const Origin* origin) {
  return KeyCheck(text, most_keys_and_values, origin).run();
}

}  // namespace tomlio
