// Whole-word search in formula and predicate texts. Identifier characters are
// the ASCII letters, digits and "_"; every other byte (".", blanks, every
// byte of a multi-byte character) is a boundary. The test is on the raw text,
// so a word inside a string literal counts too.
#pragma once

#include <string>
#include <string_view>

namespace graph::registry {

// Whether `text` mentions `word` as a whole word: `fan_out` is not found in
// "fan_out_external", nor `fan_in` in "fan_in2", nor `sloc` in "span_sloc".
// Overlapping occurrences are examined. An empty word is never found.
bool references_key(std::string_view text, std::string_view word);

// `text` with every whole-word occurrence of `word`, left to right, replaced
// by `replacement`.
std::string replace_word(std::string_view text, std::string_view word, std::string_view replacement);

}  // namespace graph::registry
