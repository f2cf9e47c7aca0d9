#include "platform/toml/key_paths.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/text/utf8.hpp"
#include "platform/toml/structure.hpp"

namespace tomlio {
namespace {

// The bytes of bare keys, as a table: the reader looks at every byte of
// every key.
constexpr std::array<bool, 256> kBareKeyBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c) bytes[c] = is_bare_key_byte(static_cast<char>(c));
  return bytes;
}();

// What the statement reader expects of the next token.
enum class Expect : unsigned char {
  statement,      // a statement or a table header, after blank lines
  key_part,       // a part of a key: at its start, or after a dot
  after_part,     // a dot, or what ends the key: "=", or a table header's "]"
  header_close,   // the second "]" of an array of tables' header
  value,          // a value, after blanks
  list_item,      // an array's value or an inline table's key, or its end
  after_value,    // the end of a statement; in a list, a comma or its end
  // Only these two do not pass over blanks.
  scalar,         // more of a number, a boolean or a date
  time,           // more of a date's time, after the blank before it
};

// The lexer: one pass over the text's tokens, statement by statement, the
// arrays and inline tables they open and close told by its Structure.
class StatementLexer {
 public:
  StatementLexer(std::string_view text, std::span<const KeyPath> paths, const KeepOptions& options)
      : s_(text), paths_(paths.subspan(0, std::min<std::size_t>(paths.size(), 32))), most_(options.most),
        headers_(options.headers), root_key_(options.root_key) {}

  StatementsRead run() {
    // A byte-order mark, which the structure passes over, starts no key:
    // a text that starts with one is refused.
    if (byte_order_mark(s_) > 0) return {fail(0, "a key is expected")};
    Structure structure(s_);
    while (!done_) {
      Lexeme lexeme = structure.next();
      if (lexeme.token == Token::end && structure.stopped()) [[unlikely]] {
        // The text ends at the bracket or brace that would open one more.
        lexeme.token = s_[lexeme.begin] == '[' ? Token::open_bracket : Token::open_brace;
        lexeme.end = lexeme.begin + 1;
      }
      if (!see(lexeme, structure)) return {fail(fault_at_, why_)};
      if (over_ && expect_ == Expect::statement) return {error::Error(std::string(kKeptOverBound)), true};
    }
    return {std::move(out_)};
  }

 private:
  error::Error fail(std::size_t at, std::string_view why) const {
    const std::size_t line = 1 + std::count(s_.begin(), s_.begin() + std::min(at, s_.size()), '\n');
    return error::Error("line " + std::to_string(line) + ": " + std::string(why));
  }
  bool bad(std::size_t at, std::string why) {
    fault_at_ = at;
    why_ = std::move(why);
    return false;
  }

  // The token `structure` read last; false once the text is refused.
  [[gnu::always_inline]] bool see(const Lexeme& t, const Structure& structure) {
    if (t.token == Token::blank && expect_ < Expect::scalar) return true;
    switch (expect_) {
      case Expect::statement: return statement(t, structure);
      case Expect::key_part: return key_part(t);
      case Expect::after_part: return after_part(t);
      case Expect::header_close: return header_end(t.end);
      case Expect::value: return value(t, structure);
      case Expect::scalar:
      case Expect::time: return scalar(t, structure);
      case Expect::list_item: return list_item(t, structure);
      case Expect::after_value: return after_value(t, structure);
    }
    return false;
  }

  // The text from `begin` to `end`, both within it.
  std::string_view slice(std::size_t begin, std::size_t end) const { return {s_.data() + begin, end - begin}; }

  static bool between_lines(Token token) {
    return token == Token::blank || token == Token::comment || token == Token::line_break;
  }

  [[gnu::always_inline]] bool statement(const Lexeme& t, const Structure& structure) {
    if (between_lines(t.token)) return true;
    if (t.token == Token::end) {
      done_ = true;
      return true;
    }
    start_ = t.begin;
    if (structure.header_began()) {
      header_ = true;
      header_array_ = t.end - t.begin == 2;
      place_ = Place{all_wanted(), 0};
      expect_ = Expect::key_part;
      return true;
    }
    header_ = false;
    place_ = table_;
    return key_part(t);
  }

  // What refuses a key that something other than a dot follows: a table
  // header's, or a statement's or inline table's.
  const char* unended_key() const { return header_ ? "a table header that does not end" : "a key without \"=\""; }

  // A string's first fault, placed where it lies: `unended` when it does
  // not end.
  bool string_fault(const StringSpan& span, const char* unended) {
    return bad(span.fault_at, !span.ends && span.fault_at == span.end ? unended : span.fault);
  }

  // One part of a dotted key: a bare key or a quoted one on one line.
  [[gnu::always_inline]] bool key_part(const Lexeme& t) {
    std::string_view key;
    if (t.token == Token::string) {
      if (is_multiline(t.string.quote)) return bad(t.begin, "a key is expected");
      if (t.string.fault != nullptr) return string_fault(t.string, "a quoted key that does not end");
      if (keyed()) key = quoted_key(t);
    } else if (t.token == Token::word && kBareKeyBytes[static_cast<unsigned char>(s_[t.begin])]) {
      // A word ends at the text's end or at a byte no bare key holds.
      std::size_t end = t.begin + 1;
      if (t.end < s_.size()) {
        while (kBareKeyBytes[static_cast<unsigned char>(s_[end])]) ++end;
      } else {
        while (end < t.end && kBareKeyBytes[static_cast<unsigned char>(s_[end])]) ++end;
      }
      if (end < t.end) return bad(end, unended_key());
      key = slice(t.begin, end);
    } else {
      return bad(t.begin, "a key is expected");
    }
    if (keyed()) take(key);
    expect_ = Expect::after_part;
    return true;
  }

  // Whether the key being read is a statement's or a table header's, whose
  // path is followed; an inline table's keys are only checked.
  bool keyed() const { return in_ == Token::end; }

  // A quoted key's text, its escapes decoded (into `scratch_`).
  std::string_view quoted_key(const Lexeme& t) {
    const std::size_t first = t.begin + 1;
    const std::string_view inside = s_.substr(first, t.end - 1 - first);
    if (s_[t.begin] == '\'' || inside.find('\\') == std::string_view::npos) return inside;
    scratch_.clear();
    std::size_t from = first;
    scan_string(s_, t.begin, [&](std::size_t at, const Escape& escape) {
      scratch_.append(s_.substr(from, at - from));
      if (escape.kind == Escape::Kind::character) ::text::append_utf8(scratch_, escape.code_point);
      from = escape.end;
    });
    scratch_.append(s_.substr(from, t.end - 1 - from));
    return scratch_;
  }

  [[gnu::always_inline]] bool after_part(const Lexeme& t) {
    switch (t.token) {
      case Token::dot: expect_ = Expect::key_part; return true;
      case Token::close_bracket:
        if (!header_) break;
        if (!header_array_) return header_end(t.end);
        if (t.end >= s_.size() || s_[t.end] != ']') break;
        expect_ = Expect::header_close;
        return true;
      case Token::equals:
        if (header_) break;
        expect_ = Expect::value;
        return true;
      default: break;
    }
    return bad(t.begin, unended_key());
  }

  // A table header read up to `end`: the statements after it stand under it.
  bool header_end(std::size_t end) {
    table_ = place_;
    header_text_ = slice(start_, end);
    header_written_ = false;
    if (headers_ && table_.wanted != 0) write_header();
    header_ = false;
    expect_ = Expect::after_value;
    return true;
  }

  // The start of a value: a string, an array, an inline table, or a scalar.
  [[gnu::always_inline]] bool value(const Lexeme& t, const Structure& structure) {
    switch (t.token) {
      case Token::string:
        if (t.string.fault != nullptr) return string_fault(t.string, "a string that does not end");
        return valued(t.end);
      case Token::open_bracket:
      case Token::open_brace:
        if (structure.opened() != Token::end) {
          in_ = structure.opened();
          expect_ = Expect::list_item;
          return true;
        }
        if (structure.stopped()) {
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
  bool scalar(const Lexeme& t, const Structure& structure) {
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
    return valued(t.begin) && after_value(t, structure);
  }

  // Whether the scalar read up to `at`, a blank, is a date whose time
  // follows that blank.
  bool before_time(std::size_t at) const {
    const bool date = at - scalar_at_ == 10 && s_[scalar_at_ + 4] == '-' && s_[scalar_at_ + 7] == '-';
    return date && s_[at] == ' ' && at + 1 < s_.size() && s_[at + 1] >= '0' && s_[at + 1] <= '9';
  }

  // A value read up to `end`: a statement's is kept when its key may lead to
  // a wanted path.
  [[gnu::always_inline]] bool valued(std::size_t end) {
    if (in_ == Token::end && place_.wanted != 0) keep(slice(start_, end));
    expect_ = Expect::after_value;
    return true;
  }

  // The array or inline table the token closed, if it is the innermost one:
  // a value read.
  bool closes(const Lexeme& t, const Structure& structure) {
    if (structure.closed() != in_) return false;
    in_ = structure.innermost();
    return valued(t.end);
  }

  bool list_item(const Lexeme& t, const Structure& structure) {
    if (between_lines(t.token)) return true;
    if (t.token == Token::end) return bad(t.begin, unended_list());
    if ((t.token == Token::close_bracket || t.token == Token::close_brace) && closes(t, structure)) return true;
    if (in_ == Token::open_bracket) return value(t, structure);
    return key_part(t);
  }

  const char* unended_list() const {
    return in_ == Token::open_bracket ? "an array that does not end" : "an inline table that does not end";
  }

  [[gnu::always_inline]] bool after_value(const Lexeme& t, const Structure& structure) {
    if (in_ == Token::end) return statement_end(t);
    switch (t.token) {
      case Token::blank:
      case Token::comment:
      case Token::line_break: return true;
      case Token::end: return bad(t.begin, unended_list());
      case Token::comma: expect_ = Expect::list_item; return true;
      case Token::close_bracket:
      case Token::close_brace:
        if (closes(t, structure)) return true;
        break;
      default: break;
    }
    return bad(t.begin, in_ == Token::open_bracket ? "an array whose values are not set apart by commas"
                                                   : "an inline table whose values are not set apart by commas");
  }

  // The end of a statement: blanks, a comment, then a line break or the end.
  [[gnu::always_inline]] bool statement_end(const Lexeme& t) {
    switch (t.token) {
      case Token::blank:
      case Token::comment: return true;
      case Token::end: done_ = true; [[fallthrough]];
      case Token::line_break: expect_ = Expect::statement; return true;
      default: return bad(t.begin, "more follows a value on its line");
    }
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

  // The next key of the statement's or header's path.
  [[gnu::always_inline]] void take(std::string_view key) {
    if (place_.depth == 0 && !root_key_.empty() && key == root_key_) out_.has_root_key = true;
    for (std::size_t w = 0; place_.wanted != 0 && w < paths_.size(); ++w) {
      const std::uint32_t bit = std::uint32_t{1} << w;
      if ((place_.wanted & bit) == 0) continue;
      if (!leads_to(paths_[w], place_.depth, key)) place_.wanted &= ~bit;
    }
    ++place_.depth;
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
    if (header_written_ || header_text_.empty()) return;
    out_.text.append(header_text_).push_back('\n');
    header_written_ = true;
    if (out_.text.size() > most_) over_ = true;
  }

  std::string_view s_;
  std::span<const KeyPath> paths_;
  std::size_t most_;
  bool headers_;  // every header that may lead to a wanted key is kept
  std::string_view root_key_;
  Expect expect_ = Expect::statement;
  // The innermost array or inline table open (Token::end outside them), as
  // the Structure last told it.
  Token in_ = Token::end;
  // The statement or header being read: where it starts, whether it is a
  // header (of an array of tables), and where its path stands.
  std::size_t start_ = 0;
  bool header_ = false, header_array_ = false;
  Place place_;
  std::size_t scalar_at_ = 0;  // where the scalar being read starts
  Place table_{all_wanted(), 0};
  std::string scratch_;
  std::string_view header_text_;
  bool header_written_ = false;
  bool over_ = false, done_ = false;
  std::size_t fault_at_ = 0;
  std::string why_;
  KeptStatements out_;
};

}  // namespace

StatementsRead statements_toward(std::string_view text, std::span<const KeyPath> paths, const KeepOptions& options) {
  return StatementLexer(text, paths, options).run();
}

}  // namespace tomlio
