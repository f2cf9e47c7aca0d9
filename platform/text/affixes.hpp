// Whether a text begins with, ends with or holds one of a list of texts,
// byte for byte (no case folding, no locale). An empty entry is found in
// every text; an empty list in none. Inline: the test-file rules and the
// Markdown scan ask it of every file or line.
#pragma once

#include <string.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace text {

// The first entry of `suffixes`, in list order, that `text` ends with, or
// nullptr when none does: for a caller that cuts the suffix it found.
inline const std::string* first_ending(std::string_view text, std::span<const std::string> suffixes) {
  const auto found = std::find_if(suffixes.begin(), suffixes.end(),
                                  [&](const std::string& suffix) { return text.ends_with(suffix); });
  return found == suffixes.end() ? nullptr : &*found;
}

inline bool ends_with_one_of(std::string_view text, std::span<const std::string> suffixes) {
  return first_ending(text, suffixes) != nullptr;
}

inline bool starts_with_one_of(std::string_view text, std::span<const std::string> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return text.starts_with(prefix); });
}

// Whether `text` holds `part`, in time linear in both lengths (find may
// take their product: "aaa…ab" in "aaa…a").
inline bool holds(std::string_view text, std::string_view part) {
  return part.empty() || ::memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

inline bool contains_one_of(std::string_view text, std::span<const std::string> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) { return holds(text, part); });
}

}  // namespace text
