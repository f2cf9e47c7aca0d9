/*
 * Works out which lines of C# source the compiler reads, scanning the source one line at a time.
 * directive_of classifies each line. The `#if`, `#elif`, `#else` and `#endif` lines push, update
 * and pop Group records on a stack. `#define` and `#undef` edit the list of defined symbols, but
 * only in branches being read. Each condition goes to Condition, a recursive-descent reader over
 * the text after the directive word. Directive lines and lines of unread branches are overwritten
 * in a copy of the source, so the copy keeps every offset and row of the original.
 */
#include "plugins/languages/csharp/conditional_text.hpp"

#include <algorithm>

namespace plugins::csharp::structure {
namespace {

// The set includes `\r`, so a CRLF line such as "#endif\r" still ends its word at a blank and
// counts as a directive.
constexpr std::string_view kLineBlanks = " \t\v\f\r";

// Every byte of 0x80 or above counts, so the UTF-8 bytes of a non-ASCII name are taken whole,
// without decoding.
bool symbol_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string_view skip_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kLineBlanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// A condition read by recursive descent, `||` binding loosest, then `&&`,
// then `==` and `!=`, then `!`. Nesting past kConditionDepth fails the
// reading, so no text can exhaust the stack.
class Condition {
 public:
  Condition(std::string_view text, const std::vector<std::string>& defined) : rest_(text), defined_(defined) {}

  // The value, or none when the text is no condition.
  std::optional<bool> value() {
    std::optional<bool> v = either();
    if (!v) return std::nullopt;
    rest_ = skip_blanks(rest_);
    // After the expression, only blanks or a `//` comment may follow: "A // note" reads as A,
    // while "A B" or "A)" fail.
    if (!rest_.empty() && !rest_.starts_with("//")) return std::nullopt;
    return v;
  }

 private:
  static constexpr int kConditionDepth = 64;

  bool take(std::string_view token) {
    rest_ = skip_blanks(rest_);
    if (!rest_.starts_with(token)) return false;
    rest_.remove_prefix(token.size());
    return true;
  }

  std::optional<bool> either() {
    std::optional<bool> v = both();
    // The right operand is read even when the left is already true, so its text is consumed and a
    // malformed right side still fails the whole condition.
    while (v && take("||")) {
      const std::optional<bool> next = both();
      if (!next) return std::nullopt;
      v = *v || *next;
    }
    return v;
  }

  std::optional<bool> both() {
    std::optional<bool> v = equal();
    while (v && take("&&")) {
      const std::optional<bool> next = equal();
      if (!next) return std::nullopt;
      v = *v && *next;
    }
    return v;
  }

  std::optional<bool> equal() {
    std::optional<bool> v = unary();
    while (v) {
      bool same = true;
      if (take("==")) {
        same = true;
      } else if (take("!=")) {
        same = false;
      } else {
        break;
      }
      const std::optional<bool> next = unary();
      if (!next) return std::nullopt;
      // Example: `A != B` with only A defined gives (true == false) == false, which is true.
      v = (*v == *next) == same;
    }
    return v;
  }

  std::optional<bool> unary() {
    // Every `!` and every `(` passes through here, so 65 nested `!` or parentheses fail the
    // reading rather than deepen the stack.
    if (++depth_ > kConditionDepth) return std::nullopt;
    std::optional<bool> v;
    if (take("!")) {
      v = unary();
      if (v) v = !*v;
    } else if (take("(")) {
      v = either();
      if (v && !take(")")) v = std::nullopt;
    } else {
      rest_ = skip_blanks(rest_);
      size_t length = 0;
      while (length < rest_.size() && symbol_char(rest_[length])) ++length;
      // An empty run (an operator or the end of the text where an operand belongs) leaves v empty,
      // and that fails the condition.
      if (length != 0) {
        const std::string_view symbol = rest_.substr(0, length);
        rest_.remove_prefix(length);
        if (symbol == "true") {
          v = true;
        } else if (symbol == "false") {
          v = false;
        } else {
          v = std::find(defined_.begin(), defined_.end(), symbol) != defined_.end();
        }
      }
    }
    --depth_;
    return v;
  }

  std::string_view rest_;
  // The vector is held by reference and must outlive the reader; condition_holds makes a reader
  // for a single value() call.
  const std::vector<std::string>& defined_;
  int depth_ = 0;
};

enum class Directive : std::uint8_t { none, if_, elif, else_, endif, define, undef };

// The conditional directive a line holds, and the text after its word.
Directive directive_of(std::string_view line, std::string_view& after) {
  line = skip_blanks(line);
  if (!line.starts_with('#')) return Directive::none;
  line = skip_blanks(line.substr(1));
  size_t length = 0;
  while (length < line.size() && line[length] >= 'a' && line[length] <= 'z') ++length;
  const std::string_view word = line.substr(0, length);
  after = line.substr(length);
  // The word must end at a blank, at `//` or at the end of the line. So "#if(A)" is no directive,
  // and neither are unlisted words such as "#region".
  if (!after.empty() && kLineBlanks.find(after.front()) == std::string_view::npos && !after.starts_with("//")) {
    return Directive::none;
  }
  if (word == "if") return Directive::if_;
  if (word == "elif") return Directive::elif;
  if (word == "else") return Directive::else_;
  if (word == "endif") return Directive::endif;
  if (word == "define") return Directive::define;
  if (word == "undef") return Directive::undef;
  return Directive::none;
}

// One open group: whether the lines around it are read, whether one of
// its branches was taken, and whether the current branch is read.
struct Group {
  // Whether the enclosing branch is read. A group opened in a skipped branch has this false, so
  // none of its branches is ever read.
  bool outer = true;
  // Once set, every later `#elif` and `#else` of the group is skipped.
  bool taken = false;
  bool reading = true;
};

// Only `\n` and `\r` survive, so offsets and the line count stay the same.
void blank(std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (text[i] != '\n' && text[i] != '\r') text[i] = ' ';
  }
}

}  // namespace

bool condition_holds(std::string_view condition, const std::vector<std::string>& defined) {
  // A condition that cannot be read counts as false.
  return Condition(condition, defined).value().value_or(false);
}

std::optional<ChosenBranches> chosen_branches(std::string_view source) {
  ChosenBranches chosen{std::string(source), {}};
  bool conditional = false;
  std::vector<std::string> defined;
  std::vector<Group> groups;
  std::uint32_t row = 0;
  // A final line with no newline is still handled. A trailing newline adds no empty row, because
  // start then equals the size.
  for (size_t start = 0; start < source.size(); ++row) {
    const size_t end = std::min(source.find('\n', start), source.size());
    const std::string_view line = source.substr(start, end - start);
    const bool reading = groups.empty() || groups.back().reading;
    std::string_view after;
    const Directive directive = line.find('#') == std::string_view::npos ? Directive::none : directive_of(line, after);
    switch (directive) {
      case Directive::if_: {
        // The condition of an `#if` inside a skipped branch is never evaluated.
        const bool holds = reading && condition_holds(after, defined);
        groups.push_back(Group{reading, holds, holds});
        break;
      }
      case Directive::elif:
        if (!groups.empty()) {
          Group& group = groups.back();
          // Example: `#if A` with A undefined, then `#elif B` with B defined: this branch is read
          // and taken becomes true, so a later `#elif C` is skipped whatever C is.
          group.reading = group.outer && !group.taken && condition_holds(after, defined);
          group.taken = group.taken || group.reading;
        }
        break;
      case Directive::else_:
        if (!groups.empty()) {
          Group& group = groups.back();
          group.reading = group.outer && !group.taken;
          group.taken = true;
        }
        break;
      case Directive::endif:
        // An `#endif` with no open group is ignored.
        if (!groups.empty()) groups.pop_back();
        break;
      case Directive::define:
      case Directive::undef:
        // These act only in branches being read, and only from their own line on: a condition
        // above a `#define` does not see it.
        if (reading) {
          after = skip_blanks(after);
          size_t length = 0;
          while (length < after.size() && symbol_char(after[length])) ++length;
          const std::string symbol(after.substr(0, length));
          const auto known = std::find(defined.begin(), defined.end(), symbol);
          // A duplicate `#define` or an empty name adds nothing; `#undef` of an unknown name does
          // nothing.
          if (directive == Directive::define && known == defined.end() && !symbol.empty()) defined.push_back(symbol);
          if (directive == Directive::undef && known != defined.end()) defined.erase(known);
        }
        break;
      case Directive::none:
        break;
    }
    // The grammar reads `#define` and `#undef` where they stand, like the
    // other lines of a branch kept.
    const bool condition_line = directive != Directive::none && directive != Directive::define &&
                                directive != Directive::undef;
    // Only `#if` marks the source as conditional. Source with stray `#else` or `#endif` lines but
    // no `#if` yields nothing.
    conditional = conditional || directive == Directive::if_;
    if (condition_line || !reading) {
      blank(chosen.text, start, end);
      // Rows are pushed in increasing order, which keeps skipped_rows sorted. Directive rows are
      // blanked but not listed.
      if (!condition_line) chosen.skipped_rows.push_back(row);
    }
    start = end + 1;
  }
  if (!conditional) return std::nullopt;
  return chosen;
}

}  // namespace plugins::csharp::structure
