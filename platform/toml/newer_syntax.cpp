#include "platform/toml/newer_syntax.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace tomlio {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Lowering {
 public:
  explicit Lowering(std::string_view text) : text_(text) { out_.reserve(text.size()); }

  std::string run() {
    while (at_ < text_.size()) step();
    // An inline table left open: its line breaks still count.
    out_.append(held_breaks_, '\n');
    return std::move(out_);
  }

 private:
  bool in_inline_table() const { return !open_.empty() && open_.back() == '{'; }

  void step() {
    const char c = text_[at_];
    if (c == '#') return comment();
    if (c == '"' || c == '\'') {
      trailing_comma_.reset();
      return string(c);
    }
    if ((c == '\n' || c == '\r') && in_inline_table()) {
      if (c == '\n') ++held_breaks_;
      out_ += ' ';
      ++at_;
      return;
    }
    ++at_;
    switch (c) {
      case '[':
      case '{':
        open_.push_back(c);
        if (c == '{') ++braces_;
        trailing_comma_.reset();
        out_ += c;
        return;
      case ']':
        if (!open_.empty() && open_.back() == '[') open_.pop_back();
        trailing_comma_.reset();
        out_ += c;
        return;
      case '}':
        close_inline_table();
        return;
      case ',':
        out_ += c;
        if (in_inline_table()) {
          trailing_comma_ = out_.size() - 1;
        } else {
          trailing_comma_.reset();
        }
        return;
      case ' ':
      case '\t':
        out_ += c;
        return;
      default:
        trailing_comma_.reset();
        out_ += c;
    }
  }

  void close_inline_table() {
    if (in_inline_table()) {
      if (trailing_comma_) out_[*trailing_comma_] = ' ';
      open_.pop_back();
      --braces_;
    }
    trailing_comma_.reset();
    out_ += '}';
    if (braces_ == 0 && held_breaks_ > 0) {
      out_.append(held_breaks_, '\n');
      held_breaks_ = 0;
    }
  }

  // A comment runs to the line's end; inside an inline table it goes.
  void comment() {
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    if (!in_inline_table()) out_.append(text_.substr(at_, end - at_));
    at_ = end;
  }

  // The number of `quote` characters in a row from `from`.
  std::size_t run_of(char quote, std::size_t from) const {
    std::size_t n = 0;
    while (from + n < text_.size() && text_[from + n] == quote) ++n;
    return n;
  }

  void string(char quote) {
    const bool basic = quote == '"';
    const bool multiline = run_of(quote, at_) >= 3;
    const std::size_t opener = multiline ? 3 : 1;
    out_.append(text_.substr(at_, opener));
    at_ += opener;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (basic && c == '\\') {
        escape();
        continue;
      }
      if (c == quote) {
        if (!multiline) {
          out_ += c;
          ++at_;
          return;
        }
        const std::size_t run = run_of(quote, at_);
        if (run >= 3) {
          // Up to two quotes before the closing three belong to the string
          // (more are the parser's to refuse).
          out_.append(text_.substr(at_, run));
          at_ += run;
          return;
        }
        out_.append(text_.substr(at_, run));
        at_ += run;
        continue;
      }
      // A single-line string ends at its line's end, unclosed: the parser
      // says so.
      if (!multiline && c == '\n') return;
      out_ += c;
      ++at_;
    }
  }

  void escape() {
    const std::size_t left = text_.size() - at_;
    if (left >= 2 && text_[at_ + 1] == 'e') {
      out_ += "\\u001B";
      at_ += 2;
      return;
    }
    if (left >= 4 && text_[at_ + 1] == 'x' && is_hex_digit(text_[at_ + 2]) && is_hex_digit(text_[at_ + 3])) {
      out_ += "\\u00";
      out_.append(text_.substr(at_ + 2, 2));
      at_ += 4;
      return;
    }
    const std::size_t taken = left >= 2 ? 2 : 1;
    out_.append(text_.substr(at_, taken));
    at_ += taken;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string out_;
  // The brackets and braces open where the text is read, innermost last.
  std::vector<char> open_;
  std::size_t braces_ = 0;
  // Line breaks taken out of the inline tables open, to put back after them.
  std::size_t held_breaks_ = 0;
  // A comma of the innermost inline table after which nothing but blanks,
  // line breaks and comments came yet, by its place in the output.
  std::optional<std::size_t> trailing_comma_;
};

}  // namespace

std::string lower_newer_syntax(std::string_view text) { return Lowering(text).run(); }

}  // namespace tomlio
