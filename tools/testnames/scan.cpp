#include "tools/testnames/scan.hpp"

#include <algorithm>
#include <array>

namespace testnames {
namespace {

enum class Type { Identifier, Punct, Literal };

struct Token {
  Type type;
  std::string_view text;
  std::size_t line;
};

bool ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    bool line_start = true;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
        line_start = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (c == '\\' && at(1) == '\n') {
        i_ += 2;
        ++line_;
      } else if (c == '/' && at(1) == '/') {
        skip_line();
      } else if (c == '/' && at(1) == '*') {
        skip_block_comment();
      } else if (c == '#' && line_start) {
        skip_line();
      } else {
        line_start = false;
        out.push_back(token());
      }
    }
    return out;
  }

 private:
  char at(std::size_t ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

  // To the end of the line, with backslash continuations (directives,
  // comments); the newline itself is left for the main loop.
  void skip_line() {
    while (i_ < s_.size() && s_[i_] != '\n') {
      if (s_[i_] == '\\' && at(1) == '\n') {
        ++line_;
        ++i_;
      }
      ++i_;
    }
  }

  void skip_block_comment() {
    i_ += 2;
    while (i_ < s_.size() && !(s_[i_] == '*' && at(1) == '/')) {
      if (s_[i_] == '\n') ++line_;
      ++i_;
    }
    i_ = std::min(i_ + 2, s_.size());
  }

  Token make(Type type, std::size_t from, std::size_t line) const {
    return Token{type, s_.substr(from, i_ - from), line};
  }

  Token token() {
    const std::size_t from = i_;
    const std::size_t line = line_;
    const char c = s_[i_];
    if (ident_start(c)) {
      while (i_ < s_.size() && ident_char(s_[i_])) ++i_;
      const std::string_view word = s_.substr(from, i_ - from);
      const char next = at(0);
      if (next == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
        raw_string();
        return make(Type::Literal, from, line);
      }
      if ((next == '"' || next == '\'') && (word == "u8" || word == "u" || word == "U" || word == "L")) {
        quoted(next);
        return make(Type::Literal, from, line);
      }
      return make(Type::Identifier, from, line);
    }
    if (digit(c) || (c == '.' && digit(at(1)))) {
      // A preprocessing number: digit separators and exponent signs included.
      ++i_;
      while (i_ < s_.size()) {
        const char d = s_[i_];
        if ((d == '+' || d == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E' || s_[i_ - 1] == 'p' ||
                                       s_[i_ - 1] == 'P')) {
          ++i_;
        } else if (ident_char(d) || d == '.' || (d == '\'' && ident_char(at(1)))) {
          ++i_;
        } else {
          break;
        }
      }
      return make(Type::Literal, from, line);
    }
    if (c == '"' || c == '\'') {
      quoted(c);
      return make(Type::Literal, from, line);
    }
    if (c == ':' && at(1) == ':') {
      i_ += 2;
      return make(Type::Punct, from, line);
    }
    ++i_;
    return make(Type::Punct, from, line);
  }

  // A string or character literal from its opening quote; an unclosed one
  // ends at the end of its line.
  void quoted(char quote) {
    ++i_;
    while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
        if (s_[i_ + 1] == '\n') ++line_;
        ++i_;
      }
      ++i_;
    }
    if (i_ < s_.size() && s_[i_] == quote) ++i_;
  }

  // R"delim( ... )delim" from its opening quote.
  void raw_string() {
    ++i_;
    const std::size_t open = s_.find('(', i_);
    if (open == std::string_view::npos) {
      i_ = s_.size();
      return;
    }
    std::string close = ")";
    close.append(s_.substr(i_, open - i_));
    close.push_back('"');
    const std::size_t end = s_.find(close, open + 1);
    const std::size_t stop = end == std::string_view::npos ? s_.size() : end + close.size();
    line_ += static_cast<std::size_t>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(i_),
                                                 s_.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
    i_ = stop;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t line_ = 1;
};

// Words that end a declaration's type but never name what it declares.
bool keyword(std::string_view w) {
  static constexpr std::array<std::string_view, 29> kWords = {
      "auto",     "bool",   "char",   "class",    "const",    "constexpr", "constinit", "double",
      "enum",     "extern", "float",  "inline",   "int",      "long",      "mutable",   "return",
      "short",    "signed", "static", "struct",   "template", "thread_local", "typedef", "typename",
      "union",    "unsigned", "void", "volatile", "wchar_t"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// A macro's name, by the usual spelling: capitals, digits and underscores.
bool macro_like(std::string_view w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return (c >= 'A' && c <= 'Z') || digit(c) || c == '_'; }) &&
         std::any_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool is(const Token& t, std::string_view text) { return t.type != Type::Literal && t.text == text; }

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  std::vector<Definition> run() {
    while (i_ < t_.size()) namespace_body("");
    return std::move(out_);
  }

 private:
  bool at_end() const { return i_ >= t_.size(); }
  bool peek(std::size_t ahead, std::string_view text) const {
    return i_ + ahead < t_.size() && is(t_[i_ + ahead], text);
  }

  void add(Definition::Kind kind, const std::string& path, std::string_view name, std::size_t line,
           std::string target = {}) {
    // Test names are the framework's, whatever namespace they are written in;
    // a using-directive is keyed by the namespace it names.
    std::string key = kind == Definition::Kind::Name ? path : std::string();
    if (!key.empty()) key += "::";
    key.append(name);
    out_.push_back(Definition{kind, std::move(key), std::move(target), line});
  }

  // `using a::b::name;` (a name of the namespace from now on), `using
  // namespace a::b;` (every name of a::b in sight); aliases pass.
  void using_statement(const std::string& path) {
    const std::size_t line = t_[i_].line;
    ++i_;
    const bool directive = peek(0, "namespace");
    if (directive || peek(0, "typename")) ++i_;
    std::string qualified;
    const Token* last = nullptr;
    while (!at_end() && (t_[i_].type == Type::Identifier || is(t_[i_], "::"))) {
      if (!(qualified.empty() && is(t_[i_], "::"))) qualified.append(t_[i_].text);
      last = &t_[i_];
      ++i_;
    }
    const bool ends = !at_end() && is(t_[i_], ";");
    if (ends && directive && !qualified.empty()) {
      add(Definition::Kind::Directive, "", qualified, line);
    } else if (ends && last != nullptr && last->type == Type::Identifier && qualified.size() > last->text.size()) {
      add(Definition::Kind::Name, path, last->text, last->line, qualified);
    }
    skip_declaration(false);
  }

  // Declarations up to the brace that closes this namespace (consumed).
  void namespace_body(const std::string& path) {
    while (!at_end()) {
      if (is(t_[i_], "}")) {
        ++i_;
        return;
      }
      if (is(t_[i_], ";")) {
        ++i_;
        continue;
      }
      statement(path);
    }
  }

  // Past the bracket that closes the one at i_ ('(', '[', '{' or '<' as
  // given), counting the other brackets inside.
  void skip_balanced(std::string_view open, std::string_view close) {
    int depth = 0;
    while (!at_end()) {
      const Token& tok = t_[i_++];
      if (is(tok, open)) {
        ++depth;
      } else if (is(tok, close)) {
        if (--depth == 0) return;
      } else if (open == "<" && (is(tok, "(") || is(tok, "{") || is(tok, "["))) {
        --i_;
        skip_balanced(tok.text, is(tok, "(") ? ")" : is(tok, "{") ? "}" : "]");
      }
    }
  }

  // Past the end of a declaration: its `;`, or the brace closing a function
  // body. `function_like`: the declaration's head stopped at a parameter list.
  void skip_declaration(bool function_like) {
    int depth = 0;
    while (!at_end()) {
      const Token& tok = t_[i_];
      if (is(tok, "(") || is(tok, "[") || is(tok, "{")) {
        ++depth;
      } else if (is(tok, ")") || is(tok, "]") || is(tok, "}")) {
        if (depth == 0) return;  // the enclosing namespace's brace
        --depth;
        ++i_;
        if (depth == 0 && is(tok, "}")) {
          if (!at_end() && is(t_[i_], ";")) {
            ++i_;
            return;
          }
          if (function_like) return;
        }
        continue;
      } else if (depth == 0 && is(tok, ";")) {
        ++i_;
        return;
      }
      ++i_;
    }
  }

  void statement(const std::string& path) {
    const std::size_t start = i_;
    if (peek(0, "inline") && peek(1, "namespace")) ++i_;
    if (peek(0, "namespace")) {
      ++i_;
      std::string inner = path;
      while (!at_end() && (t_[i_].type == Type::Identifier || is(t_[i_], "::"))) {
        if (t_[i_].type == Type::Identifier && !is(t_[i_], "inline")) {
          if (!inner.empty()) inner += "::";
          inner.append(t_[i_].text);
        }
        ++i_;
      }
      if (peek(0, "{")) {
        ++i_;
        namespace_body(inner);
      } else {
        skip_declaration(false);  // an alias
      }
      return;
    }
    if (peek(0, "extern") && i_ + 1 < t_.size() && t_[i_ + 1].type == Type::Literal && peek(2, "{")) {
      i_ += 3;
      namespace_body(path);
      return;
    }
    if (peek(0, "extern") || peek(0, "static_assert") || peek(0, "friend")) {
      skip_declaration(false);
      return;
    }
    if (peek(0, "using")) {
      using_statement(path);
      return;
    }
    if (peek(0, "typedef")) {
      // An alias may repeat if it names the same type; naming another one is
      // an error the compiler reports.
      skip_declaration(false);
      return;
    }
    if (peek(0, "template")) {
      ++i_;
      if (peek(0, "<")) skip_balanced("<", ">");
    }
    if (!at_end() && t_[i_].type == Type::Identifier && macro_like(t_[i_].text) && peek(1, "(")) {
      macro_call(path);
      return;
    }
    if (class_definition(path)) return;
    declaration(path, start);
  }

  // TEST(Suite, Name) and its kin; any other macro at namespace scope is
  // passed over.
  void macro_call(const std::string& path) {
    const std::string_view macro = t_[i_].text;
    const bool test = macro == "TEST" || macro == "TEST_F" || macro == "TEST_P" || macro == "TYPED_TEST" ||
                      macro == "TYPED_TEST_P";
    const bool instantiation = macro == "INSTANTIATE_TEST_SUITE_P" || macro == "INSTANTIATE_TYPED_TEST_SUITE_P";
    if ((test || instantiation) && i_ + 5 < t_.size() && t_[i_ + 2].type == Type::Identifier && is(t_[i_ + 3], ",") &&
        t_[i_ + 4].type == Type::Identifier) {
      std::string key(t_[i_ + 2].text);
      key += test ? "." : "/";
      key.append(t_[i_ + 4].text);
      add(Definition::Kind::Test, path, key, t_[i_].line);
    }
    ++i_;
    skip_balanced("(", ")");
    if (!at_end() && is(t_[i_], "{")) {
      skip_balanced("{", "}");
    } else if (!at_end() && is(t_[i_], ";")) {
      ++i_;
    }
  }

  // `struct|class|union|enum [class|struct] [NAME] [final] {` or `... : bases {`,
  // with the variables declared after the body.
  bool class_definition(const std::string& path) {
    std::size_t j = i_;
    if (j >= t_.size()) return false;
    const bool is_enum = is(t_[j], "enum");
    if (!is_enum && !is(t_[j], "struct") && !is(t_[j], "class") && !is(t_[j], "union")) return false;
    ++j;
    bool scoped = false;
    if (is_enum && j < t_.size() && (is(t_[j], "class") || is(t_[j], "struct"))) {
      scoped = true;
      ++j;
    }
    while (j + 1 < t_.size() && is(t_[j], "[") && is(t_[j + 1], "[")) {
      while (j < t_.size() && !is(t_[j], "]")) ++j;
      j += 2;
    }
    const Token* name = nullptr;
    if (j < t_.size() && t_[j].type == Type::Identifier && !is(t_[j], "final")) name = &t_[j++];
    if (j < t_.size() && is(t_[j], "final")) ++j;
    if (j >= t_.size()) return false;
    if (is(t_[j], ";") && name != nullptr) {
      i_ = j + 1;  // a forward declaration
      return true;
    }
    if (!is(t_[j], "{") && !(is(t_[j], ":") && name != nullptr)) return false;
    if (name != nullptr) add(Definition::Kind::Name, path, name->text, name->line);
    i_ = j;
    while (!at_end() && !is(t_[i_], "{") && !is(t_[i_], ";")) ++i_;
    if (!at_end() && is(t_[i_], "{")) {
      const std::size_t open = i_;
      skip_balanced("{", "}");
      if (is_enum && !scoped) enumerators(path, open + 1, i_ - 1);
    }
    if (!at_end() && t_[i_].type == Type::Identifier) add(Definition::Kind::Name, path, t_[i_].text, t_[i_].line);
    skip_declaration(false);
    return true;
  }

  // The enumerators of an unscoped enum, between its braces: names of the
  // enclosing namespace.
  void enumerators(const std::string& path, std::size_t from, std::size_t to) {
    bool expect = true;
    int depth = 0;
    for (std::size_t e = from; e < to; ++e) {
      if (is(t_[e], "(") || is(t_[e], "{") || is(t_[e], "[")) ++depth;
      if (is(t_[e], ")") || is(t_[e], "}") || is(t_[e], "]")) --depth;
      if (depth != 0) continue;
      if (expect && t_[e].type == Type::Identifier) add(Definition::Kind::Name, path, t_[e].text, t_[e].line);
      expect = is(t_[e], ",");
    }
  }

  // A function or variable: the name is the last word before the first `(`,
  // `=`, `{`, `[`, `;`, `:` or `,` outside template arguments.
  void declaration(const std::string& path, std::size_t start) {
    int angle = 0;
    const Token* last = nullptr;
    const Token* before_last = nullptr;
    bool is_operator = false;
    while (!at_end()) {
      const Token& tok = t_[i_];
      if (is(tok, "[") && peek(1, "[")) {
        skip_balanced("[", "]");
        continue;
      }
      if (tok.type == Type::Identifier && (tok.text == "decltype" || tok.text == "alignas" ||
                                           tok.text == "__attribute__" || tok.text == "noexcept") &&
          peek(1, "(")) {
        ++i_;
        skip_balanced("(", ")");
        continue;
      }
      if (is(tok, "operator")) {
        // An operator's own symbols hold `(`, `<`, `=`: jump to its parameters.
        is_operator = true;
        ++i_;
        if (peek(0, "(") && peek(1, ")")) i_ += 2;
        while (!at_end() && !is(t_[i_], "(")) ++i_;
        break;
      }
      if (is(tok, "<")) {
        ++angle;
      } else if (is(tok, ">")) {
        angle = std::max(0, angle - 1);
      } else if (angle > 0 && (is(tok, "(") || is(tok, "{") || is(tok, "["))) {
        skip_balanced(tok.text, is(tok, "(") ? ")" : is(tok, "{") ? "}" : "]");
        continue;
      } else if (angle == 0 && (is(tok, "(") || is(tok, "=") || is(tok, "{") || is(tok, "[") || is(tok, ";") ||
                                is(tok, ":") || is(tok, ",") || is(tok, "}") || is(tok, ")"))) {
        break;
      }
      before_last = last;
      last = &tok;
      ++i_;
    }
    if (at_end()) return;
    const bool function_like = is(t_[i_], "(");
    const bool named = !is_operator && last != nullptr && last->type == Type::Identifier && !keyword(last->text) &&
                       !(before_last != nullptr && (is(*before_last, "::") || is(*before_last, "~")));
    std::string_view name = named ? last->text : std::string_view{};
    const std::size_t line = named ? last->line : 0;
    if (is(t_[i_], "}") || is(t_[i_], ")")) {
      // Stray text before a namespace closes: nothing to take.
      if (i_ == start) ++i_;
      return;
    }
    skip_declaration(function_like);
    if (!named) return;
    // A function declared without a body defines nothing; its definition
    // elsewhere in the file is what counts.
    if (function_like && i_ > 0 && is(t_[i_ - 1], ";") && !body_before_end(start)) return;
    add(Definition::Kind::Name, path, name, line);
  }

  // Whether the declaration from `start` to i_ has a brace block at its top
  // level (a function body or a braced initialiser).
  bool body_before_end(std::size_t start) const {
    int depth = 0;
    for (std::size_t k = start; k < i_; ++k) {
      if (is(t_[k], "(") || is(t_[k], "[")) ++depth;
      if (is(t_[k], ")") || is(t_[k], "]")) --depth;
      if (depth == 0 && is(t_[k], "{")) return true;
    }
    return false;
  }

  std::vector<Token> t_;
  std::size_t i_ = 0;
  std::vector<Definition> out_;
};

}  // namespace

std::vector<Definition> scan(std::string_view source) { return Parser(Lexer(source).run()).run(); }

}  // namespace testnames
