// "Did you mean" for misspelt subcommands, options and possible values.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace cli {

// Jaro-Winkler similarity of two byte strings, from 0 (nothing alike) to 1
// (equal).
double similarity(std::string_view a, std::string_view b);

// The candidate most like `given`, when one is alike enough to be what the
// user meant; the first of equally good candidates wins.
std::optional<std::string_view> did_you_mean(std::string_view given,
                                             const std::vector<std::string_view>& candidates);

// The candidates whose names hold `given` as whole words, in their order:
// the words of `given` (split at "-", "." and "_") stand one after another
// among a candidate's ("format" in "output-format", "dirty-files" in
// "git.dirty-files", but not "form"). Exact comparison.
std::vector<std::string_view> names_holding(std::string_view given, const std::vector<std::string_view>& candidates);

}  // namespace cli
