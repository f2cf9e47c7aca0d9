// TOML's lexical rules, for the readers that look at a TOML text before (or
// instead of) the parser: where a string ends and what its escapes stand
// for, where a comment ends, what a line break is, which bytes a bare key
// holds. One reading serves them all, so that none of them takes a quote,
// a '#' or a bracket inside a string for syntax.
//
// The rules are TOML 1.1's: four kinds of strings (basic and literal, on
// one line or over several), the escapes of basic strings (`\b \t \n \f \r
// \e \" \\`, `\xHH`, `\uHHHH`, `\UHHHHHHHH`, and in a multi-line one a
// backslash that ends its line), a comment from '#' to its line's end, a
// line break "\n" or "\r\n". What they do not allow is reported, never
// repaired: the readers either refuse the text or leave it for the parser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tomlio {

inline bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A byte of a bare key: A-Z, a-z, 0-9, '_' and '-'.
constexpr bool is_bare_key_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The length of the line break at `at`: 1 for "\n", 2 for "\r\n", else 0.
inline std::size_t line_break_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\n') return 1;
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 0;
}

// The end of the comment that starts at `at`: its line's break (a "\r"
// before it included in neither), or the text's end.
std::size_t comment_end(std::string_view text, std::size_t at);

// An escape of a basic string, read from its backslash.
struct Escape {
  enum class Kind : unsigned char {
    character,  // stands for `code_point`
    line_end,   // a backslash that ends its line in a multi-line string,
                // with the blanks and line breaks after it
    fault,      // no escape: `fault` says why
  };
  Kind kind = Kind::fault;
  std::size_t end = 0;  // the offset past it (past the backslash alone for a fault)
  std::uint32_t code_point = 0;
  bool newer = false;  // `\e` or `\xHH`, which TOML 1.0 does not have
  const char* fault = nullptr;
};

// The escape whose backslash is at `at`, of a multi-line string or not.
// Its faults: "an escape that does not end", "an escape that is not one",
// "an escape that is no character" (a surrogate, or past U+10FFFF).
Escape read_escape(std::string_view text, std::size_t at, bool multiline);

enum class Quote : unsigned char { basic, literal, multiline_basic, multiline_literal };

// The kind of string the quote at `at` (a '"' or '\'') opens: three of the
// same quote open a multi-line one.
inline Quote quote_at(std::string_view text, std::size_t at) {
  const char q = text[at];
  const bool multiline = text.size() - at >= 3 && text[at + 1] == q && text[at + 2] == q;
  if (q == '"') return multiline ? Quote::multiline_basic : Quote::basic;
  return multiline ? Quote::multiline_literal : Quote::literal;
}

// A string read from its opening quote.
struct StringSpan {
  std::size_t end = 0;  // past its closing quotes; where it stops when it does not end
  // The first fault in it and where it lies: "a string that does not end"
  // (a one-line string stops before its line's break, a multi-line one at
  // the text's end: there), or an escape's (at its backslash). A string
  // with a faulty escape still ends where its quotes close it.
  const char* fault = nullptr;
  std::size_t fault_at = 0;
  Quote quote = Quote::basic;
  bool ends = true;  // whether its closing quotes were found
};

inline bool is_multiline(Quote quote) { return quote == Quote::multiline_basic || quote == Quote::multiline_literal; }
// The length of the quotes that open and close a string.
inline std::size_t quote_length(Quote quote) { return is_multiline(quote) ? 3 : 1; }

// The bytes a string's reading stops at: quotes, a backslash, a line's
// break.
inline constexpr std::array<bool, 256> kStringMarks = [] {
  std::array<bool, 256> marks{};
  for (const unsigned char c : {'"', '\'', '\\', '\n', '\r'}) marks[c] = true;
  return marks;
}();

// Reads the string that starts at `at` (a '"' or '\''), giving each escape
// of a basic string to `on_escape(at, escape)`, in order.
template <class OnEscape>
StringSpan scan_string(std::string_view text, std::size_t at, OnEscape&& on_escape);
StringSpan scan_string(std::string_view text, std::size_t at);

// The text as a row of tokens, one after another: every byte belongs to
// one.
enum class Token : unsigned char {
  end,              // the text's end (empty)
  blank,            // spaces and tabs
  line_break,       // "\n" or "\r\n"
  carriage_return,  // a "\r" that begins no line break, which no TOML holds
                    // outside a string (the parser stops there)
  comment,          // from '#' to the line's end, its break excluded
  string,           // a string of any kind, its quotes included (`string`)
  open_bracket,     // [
  close_bracket,    // ]
  open_brace,       // {
  close_brace,      // }
  comma,
  equals,
  dot,
  word,  // a run of any other bytes: a bare key, a number, a boolean, a date
};

// Whether a quote opens a string. The parser reads one as a string only
// where a key, a part of a dotted key or a value starts; anywhere else
// (inside a bare word, after a value) it reads on through the quote as
// through any byte of the word, and a reader that follows it where keys and
// values start says so.
enum class Quotes : unsigned char { open_strings, in_words };

struct Lexeme {
  Token token = Token::end;
  std::size_t begin = 0;
  std::size_t end = 0;
  StringSpan string;  // of a string
};

// The length of the byte-order mark that starts `text`, if it has one: the
// parser passes over it.
inline std::size_t byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

class Scanner {
 public:
  // Reads `text` from `at`.
  explicit Scanner(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

  // The next token, each escape of a string given to `on_escape(at,
  // escape)`. With Quotes::in_words a quote opens no string: it is a byte
  // of a word, which runs on through quotes. Inlined into its callers: it
  // runs at every token.
  template <class OnEscape>
  [[gnu::always_inline]] Lexeme next(OnEscape&& on_escape, Quotes quotes = Quotes::open_strings);
  Lexeme next(Quotes quotes = Quotes::open_strings);

  std::size_t at() const { return at_; }
  std::string_view text() const { return text_; }

 private:
  Lexeme simple(Token token, std::size_t length) {
    at_ += length;
    return Lexeme{token, at_ - length, at_, {}};
  }
  // Inlined into next(): most tokens are words.
  [[gnu::always_inline]] Lexeme word(Quotes quotes);

  std::string_view text_;
  std::size_t at_ = 0;
};

// Implementation of the templates, and of what they inline.

template <class OnEscape>
StringSpan scan_string(std::string_view text, std::size_t at, OnEscape&& on_escape) {
  const char q = text[at];
  StringSpan span;
  span.quote = quote_at(text, at);
  const bool basic = q == '"';
  const bool multiline = is_multiline(span.quote);
  const auto fault = [&span](const char* why, std::size_t where) {
    if (span.fault == nullptr) {
      span.fault = why;
      span.fault_at = where;
    }
  };
  std::size_t i = at + (multiline ? 3 : 1);
  const std::size_t n = text.size();
  while (i < n) {
    // A run of bytes that neither quote, escape nor break a line is the
    // string's, read at one byte's cost each.
    while (i < n && !kStringMarks[static_cast<unsigned char>(text[i])]) ++i;
    if (i == n) break;
    const char c = text[i];
    if (basic && c == '\\') {
      const Escape escape = read_escape(text, i, multiline);
      if (escape.kind == Escape::Kind::fault) fault(escape.fault, i);
      on_escape(i, escape);
      i = escape.end;
      continue;
    }
    if (c == q) {
      if (!multiline) {
        span.end = i + 1;
        return span;
      }
      // Up to two quotes before the closing three belong to the string: a
      // run is counted up to five, so that a long one costs no more.
      std::size_t run = 1;
      while (run < 5 && i + run < n && text[i + run] == q) ++run;
      if (run >= 3) {
        span.end = i + run;
        return span;
      }
      i += run;
      continue;
    }
    if (!multiline && (c == '\n' || c == '\r') && line_break_at(text, i) > 0) break;
    ++i;
  }
  fault("a string that does not end", i);
  span.end = i;
  span.ends = false;
  return span;
}

inline Lexeme Scanner::word(Quotes quotes) {
  // The bytes that end a word, and those that end one where quotes open no
  // string.
  static constexpr auto stops_of = [](std::string_view bytes) {
    std::array<bool, 256> stops{};
    for (const char c : bytes) stops[static_cast<unsigned char>(c)] = true;
    return stops;
  };
  static constexpr std::array<bool, 256> kStringStops = stops_of(" \t\n\r#\"'[]{},=.");
  static constexpr std::array<bool, 256> kWordStops = stops_of(" \t\n\r#[]{},=.");
  const std::array<bool, 256>& stops = quotes == Quotes::in_words ? kWordStops : kStringStops;
  std::size_t end = at_ + 1;
  while (end < text_.size() && !stops[static_cast<unsigned char>(text_[end])]) ++end;
  return simple(Token::word, end - at_);
}

// The token each byte starts: a word, but for the bytes that start others
// (a line break for "\n" and, when "\n" follows it, for "\r").
inline constexpr std::array<Token, 256> kLeadTokens = [] {
  std::array<Token, 256> tokens{};
  tokens.fill(Token::word);
  tokens[' '] = tokens['\t'] = Token::blank;
  tokens['#'] = Token::comment;
  tokens['"'] = tokens['\''] = Token::string;
  tokens['['] = Token::open_bracket;
  tokens[']'] = Token::close_bracket;
  tokens['{'] = Token::open_brace;
  tokens['}'] = Token::close_brace;
  tokens[','] = Token::comma;
  tokens['='] = Token::equals;
  tokens['.'] = Token::dot;
  tokens['\r'] = Token::carriage_return;
  tokens['\n'] = Token::line_break;
  return tokens;
}();

template <class OnEscape>
inline Lexeme Scanner::next(OnEscape&& on_escape, Quotes quotes) {
  if (at_ >= text_.size()) return Lexeme{Token::end, at_, at_, {}};
  const Token lead = kLeadTokens[static_cast<unsigned char>(text_[at_])];
  switch (lead) {
    case Token::blank: {
      std::size_t end = at_ + 1;
      while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
      return simple(Token::blank, end - at_);
    }
    case Token::comment:
      return simple(Token::comment, comment_end(text_, at_) - at_);
    case Token::string: {
      if (quotes == Quotes::in_words) return word(quotes);
      Lexeme lexeme{Token::string, at_, 0, scan_string(text_, at_, on_escape)};
      lexeme.end = at_ = lexeme.string.end;
      return lexeme;
    }
    case Token::carriage_return:
      return line_break_at(text_, at_) > 0 ? simple(Token::line_break, 2) : simple(Token::carriage_return, 1);
    case Token::word: return word(quotes);
    default: return simple(lead, 1);
  }
}

}  // namespace tomlio
