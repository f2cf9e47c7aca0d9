// A check of how deep a TOML document's keys reach, and of how many keys and
// values it holds, before the parser reads it.
//
// The parser (toml++ 3.3) bounds the nesting of arrays and inline tables
// (TOML_MAX_NESTED_VALUES, 256) but not the parts of a key: a table header
// or a dotted key of some ten thousand parts ([a.a.a…], a.a.a… = 1) exhausts
// its stack. So the depth of every key is counted first, from the document's
// root: the parts of the table header it stands under, of the keys of the
// inline tables around it, and its own (a quoted part such as "a.b" is one).
// Arrays are not counted: the parser bounds them itself. A key deeper than
// the limit refuses the document; with both bounds, no value lies more than
// 512 levels down.
//
// What the parser builds of a document grows with its keys and values, by
// up to some 220 bytes each: a table header of 250 parts is 500 bytes of
// text and 250 tables, some 110 bytes of memory a byte of text. So a reader
// may bound them too: every part of a table header or of a dotted key
// counts (each may make a table), and every value, each element of an array
// included.
//
// The check follows the text's structure (structure.hpp), token by token,
// where the parser reads keys and values: no document is refused for the
// dots inside a string or a comment. The parser runs it together with the
// Unicode guard, in one pass (document.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/position.hpp"
#include "platform/toml/structure.hpp"

namespace tomlio {

inline constexpr std::size_t kMaxKeyDepth = 256;
inline constexpr std::size_t kNoKeysBound = SIZE_MAX;

// Refuses a document with a key deeper than kMaxKeyDepth, naming the place
// where that key starts: "key nested more than 256 levels deep at line L,
// column C"; and one with more than `most_keys_and_values` keys and values,
// naming the place of the first past the bound: "more than N keys and
// values in the document at line L, column C".
// With `origin`, the place is named in the text `text` was rewritten from.
error::Result<void> check_keys(std::string_view text, std::size_t most_keys_and_values = kNoKeysBound,
                               const Origin* origin = nullptr);

// That check, told each token a Structure of `text` reads.
class KeyCheck {
 public:
  KeyCheck(std::string_view text, std::size_t most_keys_and_values, const Origin* origin)
      : text_(text), most_(most_keys_and_values), origin_(origin) {}

  // The token `structure` read last (Token::end at the text's end); false
  // once the document is refused.
  bool see(const Lexeme& lexeme, const Structure& structure) {
    if (refused()) return false;
    if (lexeme.token == Token::end) {
      if (over_bound()) refusal_ = too_many();
      return !refused();
    }
    // Only where a key or a value starts does anything change.
    const std::size_t parts = structure.parts_begun();
    const bool value = structure.value_begun();
    if (parts == 0 && !value) return true;
    // Most often one part, within both bounds.
    if (parts == 1 && !value && keys_and_values_ < most_ && structure.key_depth() <= kMaxKeyDepth) {
      ++keys_and_values_;
      return true;
    }
    return counted(lexeme, structure, parts);
  }

  bool refused() const { return refusal_.has_value(); }
  // Why the document was refused.
  const error::Error& refusal() const { return *refusal_; }

 private:
  bool counted(const Lexeme& lexeme, const Structure& structure, std::size_t parts);
  void count(std::size_t at) {
    if (keys_and_values_++ == most_) too_many_at_ = at;
  }
  bool over_bound() const { return keys_and_values_ > most_; }
  error::Error too_many() const;

  std::string_view text_;
  std::size_t most_;
  const Origin* origin_;
  // The keys and values so far, and where the first past the bound starts.
  std::size_t keys_and_values_ = 0, too_many_at_ = 0;
  std::optional<error::Error> refusal_;
};

}  // namespace tomlio
