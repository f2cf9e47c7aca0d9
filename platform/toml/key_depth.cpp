/*
 * Counts a document's key parts and values toward its bound and checks each key's depth, either
 * fed tokens by a shared pass or, in `check_keys`, by its own Structure.
 */
#include "platform/toml/key_depth.hpp"

#include <string>

namespace tomlio {

// Each part is counted, then its depth checked; then the value.
bool KeyCheck::counted(const Lexeme& lexeme, const Structure& structure, std::size_t parts) {
  if (over_bound()) {
    refusal_ = too_many();
    return false;
  }
  for (std::size_t part = 1; part <= parts; ++part) {
    count(lexeme.begin);
    // The depth covers every part begun, so this part sits (parts - part) levels higher: with
    // depth 258 and 3 parts, part 1 is at 256 and passes, part 2 at 257 refuses.
    if (structure.key_depth() - (parts - part) > kMaxKeyDepth) {
      refusal_ = error_at(text_, structure.key_at(),
                          "key nested more than " + std::to_string(kMaxKeyDepth) + " levels deep", origin_);
      return false;
    }
  }
  if (structure.value_begun()) count(lexeme.begin);
  return true;
}

error::Error KeyCheck::too_many() const {
  return error_at(text_, too_many_at_, "more than " + std::to_string(most_) + " keys and values in the document",
                  origin_);
}

error::Result<void> check_keys(std::string_view text, std::size_t most_keys_and_values, const Origin* origin) {
  Structure structure(text);
  KeyCheck check(text, most_keys_and_values, origin);
  while (true) {
    const Lexeme lexeme = structure.next();
    if (!check.see(lexeme, structure)) return check.refusal();
    // Only Token::end stops the loop without a refusal.
    if (lexeme.token == Token::end) return {};
  }
}

}  // namespace tomlio
