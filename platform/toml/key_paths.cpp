#include "platform/toml/key_paths.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/text/utf8.hpp"
#include "platform/toml/structure.hpp"

namespace tomlio {
namespace {

// The bytes of bare keys, as a table: the readers look at every byte of
// every key.
constexpr std::array<bool, 256> kBareKeyBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c) bytes[c] = is_bare_key_byte(static_cast<char>(c));
  return bytes;
}();

// What a string's first fault is called: `unended` when the string does
// not end, else its own.
const char* string_fault_reason(const StringSpan& span, const char* unended) {
  return !span.ends && span.fault_at == span.end ? unended : span.fault;
}

// What the value reader expects of the next token.
enum class Expect : unsigned char {
  key_part,     // a part of an inline table's key: at its start, or after a dot
  after_part,   // a dot, or the key's "="
  value,        // a value, after blanks
  list_item,    // an array's value or an inline table's key, or its end
  after_value,  // in a list, a comma or its end
  // Only these two do not pass over blanks.
  scalar,  // more of a number, a boolean or a date
  time,    // more of a date's time, after the blank before it
};

// A statement's value (but a string, which the statement reader reads by
// the scanner's rule), read from where it starts: the one structural pass
// (structure.hpp) tells where a scalar ends and where an array or inline
// table, and every value in it, opens and closes; the keys and values of
// arrays and inline tables are checked, as the statement reader checks a
// statement's, and passed over.
class ValueReader {
 public:
  // `structure` reads the value's text; it is read again from `at`.
  ValueReader(Structure& structure, std::string_view text, std::size_t at) : s_(text), structure_(structure) {
    structure_.restart_at_value(at);
  }

  // The value read: where it ends, or false with where the fault lies and
  // why.
  struct Read {
    bool ok = true;
    std::size_t at = 0;
    std::string why;
  };
  Read run() {
    while (true) {
      Lexeme lexeme = structure_.next();
      if (lexeme.token == Token::end && structure_.stopped()) [[unlikely]] {
        // The text ends at the bracket or brace that would open one more.
        lexeme.token = s_[lexeme.begin] == '[' ? Token::open_bracket : Token::open_brace;
        lexeme.end = lexeme.begin + 1;
      }
      if (!see(lexeme)) return {false, fault_at_, std::move(why_)};
      if (in_ == Token::end && expect_ == Expect::after_value) return {true, value_end_, {}};
    }
  }

 private:
  bool bad(std::size_t at, std::string why) {
    fault_at_ = at;
    why_ = std::move(why);
    return false;
  }

  // The token the structure read last; false once the text is refused.
  [[gnu::always_inline]] bool see(const Lexeme& t) {
    if (t.token == Token::blank && expect_ < Expect::scalar) return true;
    switch (expect_) {
      case Expect::key_part: return key_part(t);
      case Expect::after_part: return after_part(t);
      case Expect::value: return value(t);
      case Expect::scalar:
      case Expect::time: return scalar(t);
      case Expect::list_item: return list_item(t);
      case Expect::after_value: return after_value(t);
    }
    return false;
  }

  static bool between_lines(Token token) {
    return token == Token::blank || token == Token::comment || token == Token::line_break;
  }

  // A string's first fault, placed where it lies.
  bool string_fault(const StringSpan& span, const char* unended) {
    return bad(span.fault_at, string_fault_reason(span, unended));
  }

  // One part of a dotted key: a bare key or a quoted one on one line.
  bool key_part(const Lexeme& t) {
    if (t.token == Token::string) {
      if (is_multiline(t.string.quote)) return bad(t.begin, "a key is expected");
      if (t.string.fault != nullptr) return string_fault(t.string, "a quoted key that does not end");
    } else if (t.token == Token::word && kBareKeyBytes[static_cast<unsigned char>(s_[t.begin])]) {
      // A word ends at the text's end or at a byte no bare key holds.
      std::size_t end = t.begin + 1;
      while (end < t.end && kBareKeyBytes[static_cast<unsigned char>(s_[end])]) ++end;
      if (end < t.end) return bad(end, "a key without \"=\"");
    } else {
      return bad(t.begin, "a key is expected");
    }
    expect_ = Expect::after_part;
    return true;
  }

  bool after_part(const Lexeme& t) {
    if (t.token == Token::dot) {
      expect_ = Expect::key_part;
      return true;
    }
    if (t.token == Token::equals) {
      expect_ = Expect::value;
      return true;
    }
    return bad(t.begin, "a key without \"=\"");
  }

  // The start of a value: a string, an array, an inline table, or a scalar.
  [[gnu::always_inline]] bool value(const Lexeme& t) {
    switch (t.token) {
      case Token::string:
        if (t.string.fault != nullptr) return string_fault(t.string, "a string that does not end");
        value_end_ = t.end;
        expect_ = Expect::after_value;
        return true;
      case Token::open_bracket:
      case Token::open_brace:
        if (structure_.opened() != Token::end) {
          in_ = structure_.opened();
          expect_ = Expect::list_item;
          return true;
        }
        if (structure_.stopped()) {
          return bad(t.begin, "values nested more than " + std::to_string(kMostNested) + " deep");
        }
        break;  // no value starts here for the structure: a byte of a scalar
      case Token::word:
      case Token::dot:
      case Token::equals: break;
      default: return bad(t.begin, "a value is expected");
    }
    scalar_at_ = t.begin;
    expect_ = Expect::scalar;
    return true;
  }

  // A number, a boolean or a date and time: up to a blank, a line break, a
  // comment or the mark that ends a list; a date's time may follow it after
  // one blank.
  [[gnu::always_inline]] bool scalar(const Lexeme& t) {
    switch (t.token) {
      case Token::blank:
      case Token::line_break:
      case Token::carriage_return:
      case Token::comment:
      case Token::comma:
      case Token::close_bracket:
      case Token::close_brace:
      case Token::end: break;
      default: return true;
    }
    if (expect_ == Expect::scalar && t.token == Token::blank && before_time(t.begin)) {
      expect_ = Expect::time;
      return true;
    }
    expect_ = Expect::after_value;
    if (in_ != Token::end) return after_value(t);
    // The statement's value: what ends it is the statement's.
    value_end_ = t.begin;
    return true;
  }

  // Whether the scalar read up to `at`, a blank, is a date whose time
  // follows that blank.
  bool before_time(std::size_t at) const {
    const bool date = at - scalar_at_ == 10 && s_[scalar_at_ + 4] == '-' && s_[scalar_at_ + 7] == '-';
    return date && s_[at] == ' ' && at + 1 < s_.size() && s_[at + 1] >= '0' && s_[at + 1] <= '9';
  }

  // The array or inline table the token closed, if it is the innermost one:
  // a value read.
  bool closes(const Lexeme& t) {
    if (structure_.closed() != in_) return false;
    in_ = structure_.innermost();
    value_end_ = t.end;
    expect_ = Expect::after_value;
    return true;
  }

  [[gnu::always_inline]] bool list_item(const Lexeme& t) {
    if (between_lines(t.token)) return true;
    if (t.token == Token::end) return bad(t.begin, unended_list());
    if ((t.token == Token::close_bracket || t.token == Token::close_brace) && closes(t)) return true;
    if (in_ == Token::open_bracket) return value(t);
    return key_part(t);
  }

  const char* unended_list() const {
    return in_ == Token::open_bracket ? "an array that does not end" : "an inline table that does not end";
  }

  [[gnu::always_inline]] bool after_value(const Lexeme& t) {
    switch (t.token) {
      case Token::blank:
      case Token::comment:
      case Token::line_break: return true;
      case Token::end: return bad(t.begin, unended_list());
      case Token::comma: expect_ = Expect::list_item; return true;
      case Token::close_bracket:
      case Token::close_brace:
        if (closes(t)) return true;
        break;
      default: break;
    }
    return bad(t.begin, in_ == Token::open_bracket ? "an array whose values are not set apart by commas"
                                                   : "an inline table whose values are not set apart by commas");
  }

  std::string_view s_;
  Structure& structure_;
  Expect expect_ = Expect::value;
  // The innermost array or inline table open (Token::end before the list
  // opens and after it closes), as the structure last told it.
  Token in_ = Token::end;
  std::size_t scalar_at_ = 0;  // where the scalar being read starts
  std::size_t value_end_ = 0;  // where the value read last ends
  std::size_t fault_at_ = 0;
  std::string why_;
};

// The lexer: one pass over the text, statement by statement; the values of
// statements are read by the value reader.
class StatementLexer {
 public:
  StatementLexer(std::string_view text, std::span<const KeyPath> paths, const KeepOptions& options)
      : s_(text), paths_(paths.subspan(0, std::min<std::size_t>(paths.size(), 32))), most_(options.most),
        headers_(options.headers), root_key_(options.root_key), values_(text) {}

  StatementsRead run() {
    while (true) {
      skip_blank_lines();
      if (at_end()) break;
      const std::size_t start = i_;
      if (s_[i_] == '[') {
        if (!header()) return {fail()};
      } else if (!statement(start)) {
        return {fail()};
      }
      if (over_) return {error::Error(std::string(kKeptOverBound)), true};
    }
    return {std::move(out_)};
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  char peek(std::size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

  error::Error fail() const {
    std::size_t line = 1;
    for (std::size_t k = 0; k < std::min(i_, s_.size()); ++k) line += s_[k] == '\n' ? 1 : 0;
    return error::Error("line " + std::to_string(line) + ": " + (why_.empty() ? "cannot be read" : why_));
  }
  bool bad(std::string why) {
    if (why_.empty()) why_ = std::move(why);
    return false;
  }

  void skip_spaces() {
    while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  void skip_comment() {
    if (peek() == '#') i_ = comment_end(s_, i_);
  }
  // Blanks, comments and line breaks.
  void skip_blank_lines() {
    while (!at_end()) {
      skip_spaces();
      skip_comment();
      const std::size_t line_break = line_break_at(s_, i_);
      if (line_break == 0) return;
      i_ += line_break;
    }
  }
  // The end of a statement: blanks, a comment, then a line break or the end.
  bool end_of_statement() {
    skip_spaces();
    skip_comment();
    if (at_end()) return true;
    const std::size_t line_break = line_break_at(s_, i_);
    if (line_break == 0) return bad("more follows a value on its line");
    i_ += line_break;
    return true;
  }

  // A string's first fault, placed where it lies.
  bool string_fault(const StringSpan& span, const char* unended) {
    i_ = span.fault_at;
    return bad(string_fault_reason(span, unended));
  }

  // One key of a dotted key, its text decoded (into `scratch_` when it is
  // quoted).
  bool key(std::string_view& out) {
    const char c = peek();
    if (c == '"' || c == '\'') {
      scratch_.clear();
      std::size_t from = i_ + 1;
      const StringSpan span =
          scan_string(s_, i_, [&](std::size_t at, const Escape& escape) {
            scratch_.append(s_.substr(from, at - from));
            if (escape.kind == Escape::Kind::character) ::text::append_utf8(scratch_, escape.code_point);
            from = escape.end;
          });
      if (is_multiline(span.quote)) return bad("a key is expected");
      if (span.fault != nullptr) return string_fault(span, "a quoted key that does not end");
      i_ = span.end;
      if (c == '\'') {
        out = s_.substr(from, span.end - 1 - from);
        return true;
      }
      scratch_.append(s_.substr(from, span.end - 1 - from));
      out = scratch_;
      return true;
    }
    const std::size_t begin = i_;
    while (!at_end() && kBareKeyBytes[static_cast<unsigned char>(s_[i_])]) ++i_;
    if (i_ == begin) return bad("a key is expected");
    out = s_.substr(begin, i_ - begin);
    return true;
  }

  // Where a key path stands among the wanted ones: which of them it may
  // still lead to (a bit each), and how many keys it has.
  struct Place {
    std::uint32_t wanted = 0;
    std::size_t depth = 0;
  };

  // Whether `key`, the one at `depth` of a key path, keeps it on the way to
  // `path`.
  static bool leads_to(const KeyPath& path, std::size_t depth, std::string_view key) {
    if (depth >= path.steps.size()) return path.below == Below::everything;
    return path.steps[depth].matches(key);
  }

  // A dotted key, each of its keys taken after `place`.
  bool dotted_key(Place& place) {
    while (true) {
      skip_spaces();
      std::string_view k;
      if (!key(k)) return false;
      if (place.depth == 0 && !root_key_.empty() && k == root_key_) out_.has_root_key = true;
      for (std::size_t w = 0; place.wanted != 0 && w < paths_.size(); ++w) {
        const std::uint32_t bit = std::uint32_t{1} << w;
        if ((place.wanted & bit) == 0) continue;
        if (!leads_to(paths_[w], place.depth, k)) place.wanted &= ~bit;
      }
      ++place.depth;
      skip_spaces();
      if (peek() != '.') return true;
      ++i_;
    }
  }

  // A table header, `[a.b]` or `[[a.b]]`.
  bool header() {
    const std::size_t start = i_;
    const bool array = peek(1) == '[';
    i_ += array ? 2 : 1;
    table_ = Place{all_wanted(), 0};
    if (!dotted_key(table_)) return false;
    if (peek() != ']' || (array && peek(1) != ']')) return bad("a table header that does not end");
    i_ += array ? 2 : 1;
    header_ = s_.substr(start, i_ - start);
    header_written_ = false;
    if (headers_ && table_.wanted != 0) write_header();
    return end_of_statement();
  }

  // A key and its value.
  bool statement(std::size_t start) {
    Place place = table_;
    if (!dotted_key(place)) return false;
    if (peek() != '=') return bad("a key without \"=\"");
    ++i_;
    skip_spaces();
    if (!value()) return false;
    if (place.wanted != 0) keep(s_.substr(start, i_ - start));
    return end_of_statement();
  }

  std::uint32_t all_wanted() const {
    return paths_.size() >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << paths_.size()) - 1;
  }

  void keep(std::string_view statement) {
    write_header();
    out_.text.append(statement).push_back('\n');
    if (out_.text.size() > most_) over_ = true;
  }

  void write_header() {
    if (header_written_ || header_.empty()) return;
    out_.text.append(header_).push_back('\n');
    header_written_ = true;
    if (out_.text.size() > most_) over_ = true;
  }

  // Skips a value of any kind: a string by the scanner's rule, the rest as
  // the value reader follows it.
  bool value() {
    if (peek() == '"' || peek() == '\'') {
      const StringSpan span = scan_string(s_, i_);
      if (span.fault != nullptr) return string_fault(span, "a string that does not end");
      i_ = span.end;
      return true;
    }
    ValueReader::Read read = ValueReader(values_, s_, i_).run();
    i_ = read.at;
    if (!read.ok) return bad(std::move(read.why));
    return true;
  }

  std::string_view s_;
  std::span<const KeyPath> paths_;
  std::size_t most_;
  bool headers_;  // every header that may lead to a wanted key is kept
  std::string_view root_key_;
  Structure values_;  // reads the values of statements, one after another
  std::size_t i_ = 0;
  Place table_{all_wanted(), 0};
  std::string scratch_;
  std::string_view header_;
  bool header_written_ = false;
  bool over_ = false;
  std::string why_;
  KeptStatements out_;
};

}  // namespace

StatementsRead statements_toward(std::string_view text, std::span<const KeyPath> paths, const KeepOptions& options) {
  return StatementLexer(text, paths, options).run();
}

}  // namespace tomlio
