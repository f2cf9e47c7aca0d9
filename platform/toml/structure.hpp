// Where a TOML document's keys, values, arrays and inline tables start and
// end, followed token by token (scanner.hpp) as the parser reads them. Every
// reader that looks at a text before (or instead of) the parser follows it
// through this one pass: the key check, the Unicode guard, the TOML 1.1
// lowering and the statement reader.
//
// A string opens only where a value starts or a part of a key may start
// (at a line's start, after a dot, and after a bracket, a brace, a comma,
// an equals sign or, in an inline table, a line break): elsewhere a quote
// is a byte of the word it stands in. "[" or "[[" at a line's start
// outside any value opens a table header; an array or an inline table opens
// only where a value starts. Line breaks and comments inside arrays and
// inline tables are passed over, so an inline table over several lines (as
// TOML 1.1 writes one) is followed too. Nothing is judged here: a text no
// TOML allows is followed as far as it goes, for each reader to judge.
//
// The parser (toml++ 3.3) refuses a value nested in more than
// kMostNested others (TOML_MAX_NESTED_VALUES) where that value starts, and
// reads nothing after it; so past that many arrays and inline tables open
// the structure is not followed further: the text ends there for its
// readers, the rest left to the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/toml/scanner.hpp"

namespace tomlio {

inline constexpr std::size_t kMostNested = 256;

class Structure {
 public:
  // Reads `text` from its start, past a byte-order mark.
  explicit Structure(std::string_view text) : text_(text), scanner_(text, byte_order_mark(text)) {}

  // Reads the text again from `at`, where a value starts (after a key's
  // "="), for a reader that follows that value alone; what was read before
  // is forgotten.
  void restart_at_value(std::size_t at) {
    scanner_ = Scanner(text_, at);
    open_.clear();
    table_depth_ = base_ = parts_ = key_at_ = value_depth_ = 0;
    key_ = header_ = line_start_ = part_start_ = false;
    value_start_ = true;
    events_ = Events{};
    stopped_ = false;
  }

  // The next token, each escape of a string given to `on_escape(at,
  // escape)`; Token::end at the text's end and past kMostNested values open.
  // A table header's "[[" is one token. Inlined into its callers: they call
  // it at every token.
  template <class OnEscape>
  [[gnu::always_inline]] Lexeme next(OnEscape&& on_escape);
  [[gnu::always_inline]] Lexeme next() {
    return next([](std::size_t, const Escape&) {});
  }

  // Of the token last read: how many parts of a key start at it (two at a
  // dot that no part stands before: an empty one and the one after it);
  // whether a value starts at it; and the array or inline table it opens
  // or closes (Token::open_bracket or Token::open_brace), if any.
  std::size_t parts_begun() const { return events_.parts_begun; }
  bool value_begun() const { return events_.value_begun; }
  Token opened() const { return events_.opened; }
  Token closed() const { return events_.closed; }

  // Where the next token stands. Reading a key (or a table header's key):
  // its parts so far (after a dot, the next may start). Reading no key: a
  // value may start there, or the value before it is read.
  bool in_key() const { return key_; }
  std::size_t key_parts() const { return parts_; }
  bool value_may_start() const { return !key_ && value_start_; }
  // The innermost array or inline table open: its bracket (Token::end at
  // the root).
  Token innermost() const { return open_.empty() ? Token::end : open_.back().bracket; }

  // The depth of the key being read from the document's root, its parts so
  // far included: the parts of the table header it stands under, of the
  // keys of the inline tables around it, and its own; and where it starts
  // (a table header at its "[").
  std::size_t key_depth() const { return base_ + parts_; }
  std::size_t key_at() const { return key_at_; }

  // Whether the next token may be a string: where a part of a key or a
  // value starts.
  bool may_open_string() const { return key_ ? part_start_ : value_start_; }
  // The offset the next token starts at.
  std::size_t at() const { return scanner_.at(); }
  // Whether past kMostNested arrays and inline tables were open.
  bool stopped() const { return stopped_; }

 private:
  // An array or an inline table open, and the depth of the key that holds
  // it: an array's elements and an inline table's keys start there.
  struct Open {
    Token bracket;  // open_bracket or open_brace
    std::size_t depth;
  };

  bool inside(Token bracket) const { return !open_.empty() && open_.back().bracket == bracket; }
  void start_key(std::size_t depth);
  void start_value(std::size_t depth);
  void line_break();
  // Inlined into next(), with the steps of keys and values: they run at
  // every token.
  [[gnu::always_inline]] void step(Lexeme& lexeme, bool first);
  [[gnu::always_inline]] void key_token(Lexeme& lexeme, bool first);
  [[gnu::always_inline]] void value_token(const Lexeme& lexeme);
  void inline_table_mark(Token token);
  [[gnu::always_inline]] void add_part(std::size_t at);
  void start_header(Lexeme& lexeme);
  void push(Token bracket);

  std::string_view text_;
  Scanner scanner_;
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
  // What the token last read began or ended.
  struct Events {
    std::uint8_t parts_begun = 0;
    bool value_begun = false;
    Token opened = Token::end, closed = Token::end;
  };
  Events events_;
  bool stopped_ = false;
};

template <class OnEscape>
inline Lexeme Structure::next(OnEscape&& on_escape) {
  events_ = Events{};
  // One lexeme, returned on every way out.
  Lexeme lexeme = scanner_.next(on_escape, may_open_string() ? Quotes::open_strings : Quotes::in_words);
  switch (lexeme.token) {
    case Token::end:
    case Token::blank:
    case Token::carriage_return:
    case Token::comment:
      break;
    case Token::line_break:
      line_break();
      break;
    default:
      step(lexeme, std::exchange(line_start_, false));
      if (stopped_) [[unlikely]] {
        // The text ends here.
        events_.opened = Token::end;
        events_.value_begun = false;
        scanner_ = Scanner(text_.substr(0, lexeme.begin), lexeme.begin);
        lexeme = scanner_.next();
      }
  }
  return lexeme;
}

// Implementation: inline, as the readers call it at every token.

inline void Structure::start_key(std::size_t depth) {
  key_ = true;
  header_ = false;
  base_ = depth;
  parts_ = 0;
  part_start_ = true;
}

inline void Structure::start_value(std::size_t depth) {
  key_ = false;
  value_depth_ = depth;
  value_start_ = true;
}

// A line's end outside arrays and inline tables starts a key, under the last
// table header. In an array a value may start after it: the parser passes
// over the line breaks between an array's values (and refuses one that no
// comma stands before where it starts, reading nothing of it).
inline void Structure::line_break() {
  if (!open_.empty()) {
    if (!key_ && inside(Token::open_bracket)) value_start_ = true;
    // In an inline table over several lines a key's part may start after
    // one, as after its brace or a comma.
    if (key_) part_start_ = true;
    return;
  }
  start_key(table_depth_);
  line_start_ = true;
}

// A token that is no blank, comment or line break.
inline void Structure::step(Lexeme& lexeme, bool first) {
  if ((lexeme.token == Token::comma || lexeme.token == Token::close_brace) && inside(Token::open_brace)) {
    inline_table_mark(lexeme.token);
    return;
  }
  if (key_) return key_token(lexeme, first);
  value_token(lexeme);
}

// A comma starts the next key of an inline table; its brace ends it, a value
// complete.
inline void Structure::inline_table_mark(Token token) {
  if (token == Token::comma) {
    start_key(open_.back().depth);
    return;
  }
  open_.pop_back();
  events_.closed = Token::open_brace;
  key_ = false;
  value_start_ = false;
}

// One more part of the current key, at `at`. A key starts at its first part,
// a table header at its "[".
inline void Structure::add_part(std::size_t at) {
  if (parts_ == 0 && !header_) key_at_ = at;
  ++parts_;
  ++events_.parts_begun;
}

// "[" or "[[" at a line's start: a table header, whose parts count from the
// root.
inline void Structure::start_header(Lexeme& lexeme) {
  header_ = true;
  base_ = 0;
  parts_ = 0;
  part_start_ = true;
  key_at_ = lexeme.begin;
  if (lexeme.end < text_.size() && text_[lexeme.end] == '[') lexeme.end = scanner_.next().end;
}

inline void Structure::key_token(Lexeme& lexeme, bool first) {
  switch (lexeme.token) {
    case Token::open_bracket:
      if (first && open_.empty()) return start_header(lexeme);
      break;
    case Token::dot:
      // A dot with no part before it stands after an empty one.
      if (parts_ == 0) add_part(lexeme.begin);
      add_part(lexeme.begin);
      part_start_ = true;
      return;
    case Token::close_bracket:
      if (header_) {
        // The rest of the line holds no key and no value.
        table_depth_ = parts_;
        key_ = false;
        value_start_ = false;
        return;
      }
      break;
    case Token::equals:
      if (!header_) return start_value(base_ + parts_);
      break;
    default:
      break;
  }
  if (part_start_ && parts_ == 0) add_part(lexeme.begin);
  // A string may open after a bracket, a brace, a comma or an equals sign
  // too, as where a table header's part, an inline table's key or a value
  // starts: the parser refuses the key before it.
  constexpr unsigned kOpenParts = 1U << static_cast<unsigned>(Token::open_bracket) |
                                  1U << static_cast<unsigned>(Token::open_brace) |
                                  1U << static_cast<unsigned>(Token::comma) | 1U << static_cast<unsigned>(Token::equals);
  part_start_ = (kOpenParts >> static_cast<unsigned>(lexeme.token)) & 1U;
}

inline void Structure::push(Token bracket) {
  if (open_.size() == kMostNested) {
    stopped_ = true;
    return;
  }
  open_.push_back({bracket, value_depth_});
  events_.opened = bracket;
}

inline void Structure::value_token(const Lexeme& lexeme) {
  const Token token = lexeme.token;
  if (value_start_) {
    events_.value_begun = token != Token::close_bracket && token != Token::comma;
    if (token == Token::open_bracket) return push(token);
    if (token == Token::open_brace) {
      push(token);
      start_key(value_depth_);
      return;
    }
  }
  if (inside(Token::open_bracket) && token == Token::comma) return start_value(open_.back().depth);
  if (inside(Token::open_bracket) && token == Token::close_bracket) {
    open_.pop_back();
    events_.closed = Token::open_bracket;
  }
  value_start_ = false;
}

}  // namespace tomlio
