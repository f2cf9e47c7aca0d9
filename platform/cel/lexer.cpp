/*
 * Turns CEL source text into tokens, one per call to next. next skips whitespace and // comments,
 * then picks a path from the first character: quoted string or bytes literals with their r/b
 * prefixes go to quoted, identifiers and keywords are read in place, numbers go to number,
 * backtick-quoted identifiers are read in place, and punctuation goes to a switch. Every failure
 * comes back as a kError token carrying a message. error moves pos_ to the end of the source, so
 * lexing stops after the first error. Each token's pos is the byte offset where it starts,
 * including any prefix.
 */
#include "platform/cel/lexer.hpp"

#include <charconv>
#include <cmath>

#include "platform/text/utf8.hpp"

namespace cel::detail {

namespace {

// Identifiers are ASCII only; a non-ASCII letter ends up as an unexpected character.
bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a non-hex character, which the callers use as the stop or error signal.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A double from its literal text. Out-of-range literals become infinity or
// zero, as an IEEE parse would give (from_chars reports them instead).
double parse_double(std::string_view text) {
  double d = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), d);
  // On range overflow from_chars leaves d untouched, so the magnitude is worked out below instead.
  // Literals reaching here carry no sign, so only over- or underflow matters.
  if (res.ec != std::errc::result_out_of_range) return d;
  // Estimate the decimal exponent: digits before the point (without leading
  // zeros), or minus the zeros after it, plus the written exponent.
  long exp10 = 0;
  // Only the sign of exp10 is used. "1e400" gives 1 + 400 = 401, so HUGE_VAL. "0.0001e-400" gives
  // -3 - 400, so 0.0.
  size_t i = 0;
  while (i < text.size() && text[i] == '0') ++i;
  size_t int_digits = 0;
  while (i < text.size() && is_digit(text[i])) ++int_digits, ++i;
  if (int_digits > 0) {
    exp10 = static_cast<long>(int_digits);
  } else if (i < text.size() && text[i] == '.') {
    ++i;
    long zeros = 0;
    while (i < text.size() && text[i] == '0') ++zeros, ++i;
    exp10 = -zeros;
  }
  size_t e = text.find_first_of("eE");
  if (e != std::string_view::npos) {
    long written = 0;
    std::string_view rest = text.substr(e + 1);
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    auto r = std::from_chars(rest.data(), rest.data() + rest.size(), written);
    // An exponent too long for long is clamped to ±100000. That keeps its sign, which decides the
    // result.
    if (r.ec == std::errc::result_out_of_range) written = rest[0] == '-' ? -100000 : 100000;
    exp10 += written;
  }
  return exp10 > 0 ? HUGE_VAL : 0.0;
}

}  // namespace

// Human-readable names for parse messages. The three numeric kinds share "number".
std::string_view token_name(Tok kind) {
  switch (kind) {
    case Tok::kEnd: return "end of input";
    case Tok::kError: return "invalid token";
    case Tok::kIdent: return "identifier";
    case Tok::kQuotedIdent: return "quoted identifier";
    case Tok::kInt:
    case Tok::kUint:
    case Tok::kDouble: return "number";
    case Tok::kString: return "string";
    case Tok::kBytes: return "bytes";
    case Tok::kTrue: return "'true'";
    case Tok::kFalse: return "'false'";
    case Tok::kNull: return "'null'";
    case Tok::kIn: return "'in'";
    case Tok::kLParen: return "'('";
    case Tok::kRParen: return "')'";
    case Tok::kLBracket: return "'['";
    case Tok::kRBracket: return "']'";
    case Tok::kLBrace: return "'{'";
    case Tok::kRBrace: return "'}'";
    case Tok::kDot: return "'.'";
    case Tok::kComma: return "','";
    case Tok::kColon: return "':'";
    case Tok::kQuestion: return "'?'";
    case Tok::kPlus: return "'+'";
    case Tok::kMinus: return "'-'";
    case Tok::kStar: return "'*'";
    case Tok::kSlash: return "'/'";
    case Tok::kPercent: return "'%'";
    case Tok::kBang: return "'!'";
    case Tok::kEq: return "'=='";
    case Tok::kNe: return "'!='";
    case Tok::kLt: return "'<'";
    case Tok::kLe: return "'<='";
    case Tok::kGt: return "'>'";
    case Tok::kGe: return "'>='";
    case Tok::kAnd: return "'&&'";
    case Tok::kOr: return "'||'";
  }
  return "token";
}

// Jumping to the end makes the next call return an end-of-input token, so nothing after a bad
// token gets lexed.
Token Lexer::error(uint32_t pos, std::string message) {
  Token t;
  t.kind = Tok::kError;
  t.pos = pos;
  t.text = std::move(message);
  pos_ = src_.size();
  return t;
}

// A // comment runs up to the newline. The newline itself is then skipped as whitespace on the
// next pass.
void Lexer::skip_space() {
  while (pos_ < src_.size()) {
    char c = src_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
      while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
    } else {
      break;
    }
  }
}

// At the end of input the token is returned as default-constructed, with pos at the end.
Token Lexer::next() {
  skip_space();
  Token t;
  auto start = static_cast<uint32_t>(pos_);
  t.pos = start;
  if (pos_ >= src_.size()) return t;
  char c = src_[pos_];
  // Lookahead past the end reads '\0', which matches none of the characters tested, so no bounds
  // checks are needed.
  auto at = [&](size_t off) { return pos_ + off < src_.size() ? src_[pos_ + off] : '\0'; };
  auto quote_at = [&](size_t off) { return at(off) == '"' || at(off) == '\''; };

  // String and bytes literals with their prefixes: r, b, br, rb (any case).
  if (c == '"' || c == '\'') return quoted(start, false, false);
  // OR-ing with 0x20 lowercases ASCII letters, so 'R' (0x52) becomes 'r' (0x72) and 'B' becomes
  // 'b'. Only those two results are compared.
  char lc = static_cast<char>(c | 0x20);
  // One-letter prefix: skip it so quoted starts at the quote; the token still starts at the
  // prefix.
  if ((lc == 'r' || lc == 'b') && quote_at(1)) {
    ++pos_;
    return quoted(start, lc == 'r', lc == 'b');
  }
  // Two-letter prefixes rb or br, in any case. Something like rr'x' does not match and is lexed as
  // the identifier rr.
  if ((lc == 'r' || lc == 'b') && quote_at(2)) {
    char l2 = static_cast<char>(at(1) | 0x20);
    if ((lc == 'r' && l2 == 'b') || (lc == 'b' && l2 == 'r')) {
      pos_ += 2;
      return quoted(start, true, true);
    }
  }

  // Keywords are identifiers with a fixed spelling; the word is kept as text for every kind.
  if (is_ident_start(c)) {
    size_t end = pos_;
    while (end < src_.size() && is_ident_char(src_[end])) ++end;
    std::string_view word = src_.substr(pos_, end - pos_);
    pos_ = end;
    if (word == "true") t.kind = Tok::kTrue;
    else if (word == "false") t.kind = Tok::kFalse;
    else if (word == "null") t.kind = Tok::kNull;
    else if (word == "in") t.kind = Tok::kIn;
    else t.kind = Tok::kIdent;
    t.text = std::string(word);
    return t;
  }
  // ".5" starts a number, while a dot followed by a non-digit is member access.
  if (is_digit(c) || (c == '.' && is_digit(at(1)))) return number(start);

  // A backtick name takes no escapes and must be non-empty and on one line.
  if (c == '`') {
    size_t end = src_.find('`', pos_ + 1);
    if (end == std::string_view::npos) return error(start, "unterminated quoted identifier");
    std::string_view name = src_.substr(pos_ + 1, end - pos_ - 1);
    if (name.empty() || name.find_first_of("\r\n") != std::string_view::npos) {
      return error(start, "invalid quoted identifier");
    }
    t.kind = Tok::kQuotedIdent;
    t.text = std::string(name);
    pos_ = end + 1;
    return t;
  }

  // Takes two characters when the second matches, else one.
  auto two = [&](char second, Tok both, Tok one) {
    if (at(1) == second) {
      pos_ += 2;
      t.kind = both;
    } else {
      pos_ += 1;
      t.kind = one;
    }
    return t;
  };
  switch (c) {
    case '(': t.kind = Tok::kLParen; break;
    case ')': t.kind = Tok::kRParen; break;
    case '[': t.kind = Tok::kLBracket; break;
    case ']': t.kind = Tok::kRBracket; break;
    case '{': t.kind = Tok::kLBrace; break;
    case '}': t.kind = Tok::kRBrace; break;
    case '.': t.kind = Tok::kDot; break;
    case ',': t.kind = Tok::kComma; break;
    case ':': t.kind = Tok::kColon; break;
    case '?': t.kind = Tok::kQuestion; break;
    case '+': t.kind = Tok::kPlus; break;
    case '-': t.kind = Tok::kMinus; break;
    case '*': t.kind = Tok::kStar; break;
    case '/': t.kind = Tok::kSlash; break;
    case '%': t.kind = Tok::kPercent; break;
    case '!': return two('=', Tok::kNe, Tok::kBang);
    case '<': return two('=', Tok::kLe, Tok::kLt);
    case '>': return two('=', Tok::kGe, Tok::kGt);
    case '=':
      // The second character is already known to be '=', so two always yields the two-character
      // kEq.
      if (at(1) == '=') return two('=', Tok::kEq, Tok::kEq);
      return error(start, "unexpected '=' (equality is written '==')");
    case '&':
      if (at(1) == '&') return two('&', Tok::kAnd, Tok::kAnd);
      return error(start, "unexpected '&' (logical and is written '&&')");
    case '|':
      if (at(1) == '|') return two('|', Tok::kOr, Tok::kOr);
      return error(start, "unexpected '|' (logical or is written '||')");
    default: {
      std::string shown;
      // Control characters are named, not copied, into the message.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        shown = "control character";
      } else {
        // The whole UTF-8 sequence of the character.
        size_t len = 1;
        while (pos_ + len < src_.size() && (static_cast<unsigned char>(src_[pos_ + len]) & 0xC0) == 0x80) ++len;
        shown = "'";
        shown.append(src_.substr(pos_, len));
        shown += '\'';
      }
      return error(start, "unexpected character " + shown);
    }
  }
  // Single-character tokens from the switch are consumed here.
  ++pos_;
  return t;
}

// Reads hexadecimal or decimal integers, with an optional u suffix for uint, or doubles. Integer
// values are stored unsigned in number.u, whatever their kind. A number directly followed by an
// identifier character, as in "12abc" or "3uu", is an error.
Token Lexer::number(uint32_t start) {
  Token t;
  t.pos = start;
  size_t p = pos_;
  // Hexadecimal integer.
  if (src_[p] == '0' && p + 1 < src_.size() && (src_[p + 1] == 'x' || src_[p + 1] == 'X')) {
    size_t q = p + 2;
    uint64_t v = 0;
    bool overflow = false;
    while (q < src_.size() && hex_value(src_[q]) >= 0) {
      // Once v exceeds 2^60 - 1, shifting by 4 would lose high bits, so seventeen significant hex
      // digits overflow.
      if (v > (UINT64_MAX >> 4)) overflow = true;
      v = (v << 4) | static_cast<uint64_t>(hex_value(src_[q]));
      ++q;
    }
    if (q == p + 2) return error(start, "hexadecimal literal without digits");
    if (overflow) return error(start, "integer literal out of range");
    t.kind = Tok::kInt;
    t.number.u = v;
    if (q < src_.size() && (src_[q] == 'u' || src_[q] == 'U')) {
      t.kind = Tok::kUint;
      ++q;
    }
    pos_ = q;
    if (pos_ < src_.size() && is_ident_char(src_[pos_])) return error(start, "invalid number literal");
    return t;
  }
  size_t q = p;
  while (q < src_.size() && is_digit(src_[q])) ++q;
  bool is_float = false;
  // A fraction needs a digit after the point, so in "1.size()" the dot stays for the next token.
  if (q + 1 < src_.size() && src_[q] == '.' && is_digit(src_[q + 1])) {
    is_float = true;
    ++q;
    while (q < src_.size() && is_digit(src_[q])) ++q;
  }
  // An 'e' must be followed by digits, with an optional sign: "1e" and "1e+" are errors, "1e+5" is
  // a double.
  if (q < src_.size() && (src_[q] == 'e' || src_[q] == 'E')) {
    size_t e = q + 1;
    if (e < src_.size() && (src_[e] == '+' || src_[e] == '-')) ++e;
    if (e < src_.size() && is_digit(src_[e])) {
      is_float = true;
      q = e;
      while (q < src_.size() && is_digit(src_[q])) ++q;
    } else {
      return error(start, "exponent without digits");
    }
  }
  std::string_view text = src_.substr(p, q - p);
  if (is_float) {
    t.kind = Tok::kDouble;
    t.number.d = parse_double(text);
  } else {
    uint64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The text is all digits here, so from_chars fails only on overflow, for example
    // "18446744073709551616".
    if (res.ec != std::errc()) return error(start, "integer literal out of range");
    t.kind = Tok::kInt;
    t.number.u = v;
    if (q < src_.size() && (src_[q] == 'u' || src_[q] == 'U')) {
      t.kind = Tok::kUint;
      ++q;
    }
  }
  pos_ = q;
  if (pos_ < src_.size() && is_ident_char(src_[pos_])) return error(start, "invalid number literal");
  return t;
}

// Reads one string or bytes literal starting at the quote. raw turns off escapes, bytes makes \x
// and octal escapes raw bytes, and tripled quotes allow line breaks and unescaped quotes inside.
Token Lexer::quoted(uint32_t start, bool raw, bool bytes) {
  Token t;
  t.pos = start;
  t.kind = bytes ? Tok::kBytes : Tok::kString;
  char q = src_[pos_];
  // Three identical quotes open a triple-quoted literal, which must close with the same three.
  bool triple = pos_ + 2 < src_.size() && src_[pos_ + 1] == q && src_[pos_ + 2] == q;
  size_t p = pos_ + (triple ? 3 : 1);
  std::string& out = t.text;
  for (;;) {
    if (p >= src_.size()) return error(start, "unterminated string literal");
    char c = src_[p];
    if (c == q) {
      if (!triple) {
        ++p;
        break;
      }
      // Inside a triple-quoted literal a lone quote, or a pair, is ordinary text.
      if (p + 2 < src_.size() && src_[p + 1] == q && src_[p + 2] == q) {
        p += 3;
        break;
      }
    }
    if (!triple && (c == '\n' || c == '\r')) {
      return error(start, "line break in a single-quoted string literal");
    }
    // In a raw literal a backslash is ordinary text, so it cannot escape the closing quote.
    if (c != '\\' || raw) {
      out += c;
      ++p;
      continue;
    }
    // An escape sequence.
    auto esc_pos = static_cast<uint32_t>(p);
    if (p + 1 >= src_.size()) return error(esc_pos, "unterminated escape sequence");
    char e = src_[p + 1];
    // p now points past the backslash and the escape letter.
    p += 2;
    switch (e) {
      case 'a': out += '\a'; continue;
      case 'b': out += '\b'; continue;
      case 'f': out += '\f'; continue;
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case 'v': out += '\v'; continue;
      case '\\':
      case '?':
      case '"':
      case '\'':
      case '`': out += e; continue;
      default: break;
    }
    uint32_t cp = 0;
    int n = 0;
    bool octet = false;  // \x and octal escapes are raw bytes in a bytes literal
    if (e == 'x' || e == 'X') {
      n = 2;
      octet = true;
    } else if (e == 'u') {
      n = 4;
    } else if (e == 'U') {
      if (bytes) return error(esc_pos, "\\U escape in a bytes literal");
      n = 8;
    } else if (e >= '0' && e <= '3') {
      if (p + 1 >= src_.size() || src_[p] < '0' || src_[p] > '7' || src_[p + 1] < '0' ||
          src_[p + 1] > '7') {
        return error(esc_pos, "invalid octal escape sequence");
      }
      cp = static_cast<uint32_t>((e - '0') * 64 + (src_[p] - '0') * 8 + (src_[p + 1] - '0'));
      p += 2;
      octet = true;
    } else {
      return error(esc_pos, "invalid escape sequence '\\" + std::string(1, e) + "'");
    }
    // Reads exactly n hex digits; octal set n to 0 and skips this loop.
    for (int i = 0; i < n; ++i) {
      int h = p < src_.size() ? hex_value(src_[p]) : -1;
      if (h < 0) return error(esc_pos, "invalid hexadecimal escape sequence");
      cp = cp * 16 + static_cast<uint32_t>(h);
      ++p;
    }
    // In bytes, b"\xff" is the single byte 0xFF. In a string, "\xff" is U+00FF, encoded as two
    // UTF-8 bytes.
    if (octet && bytes) {
      out += static_cast<char>(cp);
      continue;
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      return error(esc_pos, "invalid Unicode code point in escape sequence");
    }
    text::append_utf8(out, cp);
  }
  // pos_ moves past the closing quote or quotes.
  pos_ = p;
  return t;
}

}  // namespace cel::detail
