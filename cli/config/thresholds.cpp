#include "cli/config/thresholds.hpp"

#include "cli/config/numbers.hpp"
#include "platform/toml/scanner.hpp"

namespace cli::config {

namespace {

bool is_suffix(char c) { return c == 'K' || c == 'M' || c == 'G' || c == 'k' || c == 'm' || c == 'g'; }

// "12K", "1.5M", "5_000k": digits, "_" and at most one ".", with at least
// one digit, then one suffix letter.
bool is_suffixed_number(std::string_view value) {
  if (value.size() < 2 || !is_suffix(value.back())) return false;
  int digits = 0;
  int dots = 0;
  for (char c : value.substr(0, value.size() - 1)) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      if (++dots > 1) return false;
    } else if (c != '_') {
      return false;
    }
  }
  return digits > 0;
}

// Whether the line is a table header, and then whether its name contains
// "thresholds".
bool header(std::string_view line, bool& in_thresholds) {
  std::string_view rest = trim(line);
  if (rest.empty() || rest.front() != '[') return false;
  while (!rest.empty() && rest.front() == '[') rest.remove_prefix(1);
  const std::string_view name = rest.substr(0, rest.find(']'));
  in_thresholds = name.find("thresholds") != std::string_view::npos;
  return true;
}

std::string rewrite(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::string(line);
  const std::string_view key = line.substr(0, eq);
  for (char c : trim(key)) {
    if (!tomlio::is_bare_key_byte(c)) return std::string(line);
  }
  const std::string_view after = line.substr(eq + 1);
  const std::size_t hash = after.find('#');
  const std::string_view value_part = after.substr(0, hash);
  const std::string_view comment = hash == std::string_view::npos ? std::string_view() : after.substr(hash);
  const std::string_view value = trim(value_part);
  if (!is_suffixed_number(value)) return std::string(line);
  const std::size_t lead = static_cast<std::size_t>(value.data() - value_part.data());
  const std::string_view before_ws = value_part.substr(0, lead);
  const std::string_view after_ws = value_part.substr(lead + value.size());
  std::string out;
  out.reserve(line.size() + 2);
  out.append(key).append("=").append(before_ws).append("\"").append(value).append("\"").append(after_ws).append(comment);
  return out;
}

// Which lines of a text begin where a statement may: outside every string,
// array and inline table. Asked of each line's start in order, it reads the
// text once.
class StatementLines {
 public:
  explicit StatementLines(std::string_view text) : scanner_(text) {}

  bool begins_statement(std::size_t line_start) {
    while (scanner_.at() < line_start) {
      const tomlio::Lexeme lexeme = scanner_.next();
      // A table header ends with its line, closed or not.
      if (after_break_ && lexeme.token == tomlio::Token::open_bracket) header_ = true;
      if (lexeme.token == tomlio::Token::line_break && header_) {
        open_ = 0;
        header_ = false;
      }
      switch (lexeme.token) {
        case tomlio::Token::open_bracket:
        case tomlio::Token::open_brace:
          ++open_;
          break;
        case tomlio::Token::close_bracket:
        case tomlio::Token::close_brace:
          if (open_ > 0) --open_;
          break;
        default:
          break;
      }
      if (lexeme.token != tomlio::Token::blank) after_break_ = lexeme.token == tomlio::Token::line_break && open_ == 0;
    }
    return scanner_.at() == line_start && after_break_;
  }

 private:
  tomlio::Scanner scanner_;
  std::size_t open_ = 0;     // arrays and inline tables open
  // Whether the last token but blanks is a line break outside them (or
  // none was read), and whether the line is a table header.
  bool after_break_ = true;
  bool header_ = false;
};

}  // namespace

std::string quote_suffixed_thresholds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_thresholds = false;
  StatementLines statements(text);
  // Without "thresholds" no header names one, and no line is rewritten:
  // the text is not scanned.
  const bool thresholds = text.find("thresholds") != std::string_view::npos;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const bool statement = thresholds && statements.begins_statement(start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!statement || header(line, in_thresholds) || !in_thresholds) {
      out.append(line);
    } else {
      out.append(rewrite(line));
    }
    out += '\n';
  }
  return out;
}

}  // namespace cli::config
