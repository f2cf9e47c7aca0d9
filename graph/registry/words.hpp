// Whole-word search in formula and predicate texts. Identifier characters are
// the ASCII letters, digits and "_"; every other byte (".", blanks, every
// byte of a multi-byte character) is a boundary. The test is on the raw text,
// so a word inside a string literal counts too.
#pragma once

#include <cstddef>
#include <optional>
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

// As replace_word, or nothing when the result would be longer than `limit`
// bytes; the text is never built past the limit.
std::optional<std::string> replace_word_within(std::string_view text, std::string_view word,
                                               std::string_view replacement, std::size_t limit);

}  // namespace graph::registry
