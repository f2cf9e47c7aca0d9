/*
 * Suggests known names for a mistyped one. similarity computes the Jaro–Winkler score of two
 * strings. did_you_mean returns the one candidate scoring highest above kThreshold. names_holding
 * instead returns every candidate whose separator-split words contain the given name's words as a
 * contiguous run.
 */
#include "cli/suggest.hpp"

#include <algorithm>

namespace cli {
namespace {

// Below this, a candidate is too unlike the input to be offered.
constexpr double kThreshold = 0.8;

// Splits on '-', '.' and '_', dropping empty pieces: "a--b." gives {"a", "b"}. The views point
// into name's characters.
std::vector<std::string_view> words_of(std::string_view name) {
  std::vector<std::string_view> words;
  while (!name.empty()) {
    const std::size_t end = name.find_first_of("-._");
    if (end != 0) words.push_back(name.substr(0, end));
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }
  return words;
}

}  // namespace

double similarity(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // Matches are searched within max(len)/2 − 1 positions, and within 0 for one-character strings.
  // Lengths 6 and 5 give a window of 2.
  const std::size_t window = std::max(a.size(), b.size()) / 2 - (std::max(a.size(), b.size()) >= 2 ? 1 : 0);
  std::vector<bool> a_hit(a.size()), b_hit(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (b_hit[j] || a[i] != b[j]) continue;
      a_hit[i] = b_hit[j] = true;
      ++matches;
      break;
    }
  }
  if (matches == 0) return 0.0;
  // Walks the matched characters of both strings in order. Each pair that differs counts half a
  // transposition.
  std::size_t half_transpositions = 0;
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!a_hit[i]) continue;
    while (!b_hit[j]) ++j;
    if (a[i] != b[j]) ++half_transpositions;
    ++j;
  }
  const double m = static_cast<double>(matches);
  const double jaro = (m / a.size() + m / b.size() + (m - half_transpositions / 2.0) / m) / 3.0;
  std::size_t prefix = 0;
  while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  // The Winkler bonus is 0.1 of the remaining gap for each shared leading character, up to 4. For
  // "report" vs "reprot": 6 matches and 2 half transpositions give jaro 0.944, and the prefix
  // "rep" lifts it to 0.961.
  return jaro + prefix * 0.1 * (1.0 - jaro);
}

std::optional<std::string_view> did_you_mean(std::string_view given,
                                             const std::vector<std::string_view>& candidates) {
  std::optional<std::string_view> best;
  // Starting at the threshold with a strict > means a candidate must score above 0.8. On ties, the
  // earlier candidate is kept.
  double best_score = kThreshold;
  for (std::string_view candidate : candidates) {
    const double score = similarity(given, candidate);
    if (score > best_score) {
      best = candidate;
      best_score = score;
    }
  }
  return best;
}

std::vector<std::string_view> names_holding(std::string_view given, const std::vector<std::string_view>& candidates) {
  const std::vector<std::string_view> wanted = words_of(given);
  std::vector<std::string_view> out;
  // std::search with an empty needle matches at the start, so an empty or separator-only name
  // would otherwise return every candidate.
  if (wanted.empty()) return out;
  for (std::string_view candidate : candidates) {
    const std::vector<std::string_view> words = words_of(candidate);
    if (std::search(words.begin(), words.end(), wanted.begin(), wanted.end()) != words.end()) out.push_back(candidate);
  }
  return out;
}

}  // namespace cli
