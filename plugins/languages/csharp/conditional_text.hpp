// A C# file's text as the compiler reads it with no symbol defined but the
// file's own: of each `#if … #elif … #else … #endif` group, the branch whose
// condition holds alone.
//
// The grammar reads every branch of a group as if all were compiled. Where
// the branches split one declaration between them (a method's signature and
// the opening brace in `#if`, another in `#else`, the body after `#endif`),
// that reading fails, and the namespace around them may be lost with it.
// One branch per group reads as the compiler reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plugins::csharp::structure {

struct ChosenBranches {
  // The text with every line the compiler skips, and every line of a
  // conditional directive (`#if`, `#elif`, `#else`, `#endif`), made
  // blanks: its bytes spaces, its line break kept, so that every byte that
  // stays keeps its place and its line.
  std::string text;
  // The 0-based rows made blanks that are no directive: the branches left
  // out. Sorted.
  std::vector<std::uint32_t> skipped_rows;
};

// The text read with the symbols the file itself defines (`#define`,
// `#undef`) and no other; nothing when it holds no conditional directive.
// A condition the compiler would refuse (unbalanced parentheses, an unknown
// operator, nesting past a bound) counts as false; an `#endif` with no
// `#if` is passed over and a group left open runs to the end.
std::optional<ChosenBranches> chosen_branches(std::string_view source);

// Whether a condition holds (`!A && (B || C)`, `X == true`) when the
// symbols of `defined` alone are defined.
bool condition_holds(std::string_view condition, const std::vector<std::string>& defined);

}  // namespace plugins::csharp::structure
