// Splits CEL source text into tokens: identifiers, keywords, numbers,
// decoded string and bytes literals, and punctuation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cel::detail {

enum class Tok : uint8_t {
  kEnd,
  kError,  // text holds the message
  kIdent,
  kQuotedIdent,  // `name with-any.chars`, only as a field name
  kInt,          // magnitude in number.u; may exceed the int range (see parser)
  kUint,
  kDouble,
  kString,  // text holds the decoded value
  kBytes,
  kTrue,
  kFalse,
  kNull,
  kIn,
  kLParen,
  kRParen,
  kLBracket,
  kRBracket,
  kLBrace,
  kRBrace,
  kDot,
  kComma,
  kColon,
  kQuestion,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kPercent,
  kBang,
  kEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kAnd,
  kOr,
};

struct Token {
  Tok kind = Tok::kEnd;
  uint32_t pos = 0;  // byte offset of the first character
  std::string text;  // identifier, decoded literal, or error message
  union {
    uint64_t u;
    double d;
  } number{0};
};

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}
  Token next();

 private:
  Token number(uint32_t start);
  Token quoted(uint32_t start, bool raw, bool bytes);
  Token error(uint32_t pos, std::string message);
  void skip_space();

  std::string_view src_;
  size_t pos_ = 0;
};

// "+", "&&", "identifier" ... for error messages.
std::string_view token_name(Tok kind);

}  // namespace cel::detail
