#include "platform/toml/key_paths.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/text/utf8.hpp"
#include "platform/toml/scanner.hpp"

namespace tomlio {
namespace {

constexpr int kMostNesting = 128;

// The lexer: one pass over the text, statement by statement.
class StatementLexer {
 public:
  StatementLexer(std::string_view text, std::span<const KeyPath> paths, const KeepOptions& options)
      : s_(text), paths_(paths.subspan(0, std::min<std::size_t>(paths.size(), 32))), most_(options.most),
        headers_(options.headers), root_key_(options.root_key) {}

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

  // A string's first fault, placed where it lies: `unended` when it does
  // not end.
  bool string_fault(const StringSpan& span, const char* unended) {
    i_ = span.fault_at;
    return bad(!span.ends && span.fault_at == span.end ? unended : span.fault);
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
    while (!at_end() && is_bare_key_byte(s_[i_])) ++i_;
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
    if (!value(0)) return false;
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

  // Skips a value of any kind.
  bool value(int depth) {
    if (depth > kMostNesting) return bad("values nested more than " + std::to_string(kMostNesting) + " deep");
    const char c = peek();
    if (c == '"' || c == '\'') return string();
    if (c == '[') return array(depth);
    if (c == '{') return inline_table(depth);
    return scalar();
  }

  bool string() {
    const StringSpan span = scan_string(s_, i_);
    if (span.fault != nullptr) return string_fault(span, "a string that does not end");
    i_ = span.end;
    return true;
  }

  bool array(int depth) {
    ++i_;
    while (true) {
      skip_blank_lines();
      if (at_end()) return bad("an array that does not end");
      if (peek() == ']') {
        ++i_;
        return true;
      }
      if (!value(depth + 1)) return false;
      skip_blank_lines();
      if (at_end()) return bad("an array that does not end");
      if (peek() == ',') {
        ++i_;
      } else if (peek() != ']') {
        return bad("an array whose values are not set apart by commas");
      }
    }
  }

  bool inline_table(int depth) {
    ++i_;
    while (true) {
      skip_blank_lines();
      if (at_end()) return bad("an inline table that does not end");
      if (peek() == '}') {
        ++i_;
        return true;
      }
      Place inner{0, 1};  // keys of a value: none begins the document
      if (!dotted_key(inner)) return false;
      if (peek() != '=') return bad("a key without \"=\"");
      ++i_;
      skip_spaces();
      if (!value(depth + 1)) return false;
      skip_blank_lines();
      if (at_end()) return bad("an inline table that does not end");
      if (peek() == ',') {
        ++i_;
      } else if (peek() != '}') {
        return bad("an inline table whose values are not set apart by commas");
      }
    }
  }

  // A number, a boolean or a date and time: up to a blank, a line break, a
  // comment or the mark that ends a list; a date's time may follow it after
  // one blank.
  bool scalar() {
    const std::size_t begin = i_;
    const auto stops = [](char k) {
      return k == ' ' || k == '\t' || k == '\n' || k == '\r' || k == '#' || k == ',' || k == ']' || k == '}';
    };
    while (!at_end() && !stops(s_[i_])) ++i_;
    const std::string_view word = s_.substr(begin, i_ - begin);
    if (word.empty()) return bad("a value is expected");
    const bool date = word.size() == 10 && word[4] == '-' && word[7] == '-';
    if (date && peek() == ' ' && peek(1) >= '0' && peek(1) <= '9') {
      ++i_;
      while (!at_end() && !stops(s_[i_])) ++i_;
    }
    return true;
  }

  std::string_view s_;
  std::span<const KeyPath> paths_;
  std::size_t most_;
  bool headers_;  // every header that may lead to a wanted key is kept
  std::string_view root_key_;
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
