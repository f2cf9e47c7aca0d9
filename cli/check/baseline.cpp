#include "cli/check/baseline.hpp"

#include <functional>
#include <string>
#include <tuple>
#include <unordered_set>

#include "platform/text/escape.hpp"

namespace cli::check {
namespace {

using Key = std::tuple<std::string_view, std::string_view, std::string_view>;

Key key_of(const graph::Violation& v) { return {v.language, v.rule, v.location}; }

// Membership only: the order of these sets never reaches the output.
struct KeyHash {
  std::size_t operator()(const Key& key) const {
    const std::hash<std::string_view> hash;
    std::size_t h = hash(std::get<0>(key));
    h = h * 1000003u ^ hash(std::get<1>(key));
    return h * 1000003u ^ hash(std::get<2>(key));
  }
};

using KeySet = std::unordered_set<Key, KeyHash>;

}  // namespace

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::degraded: return "degraded";
    case Verdict::improved: return "improved";
    case Verdict::neutral: break;
  }
  return "neutral";
}

BaselineComparison compare_with_baseline(std::span<const graph::Violation> current,
                                         std::span<const graph::Violation> baseline) {
  KeySet before(baseline.size());
  for (const graph::Violation& v : baseline) before.insert(key_of(v));
  KeySet now(current.size());
  for (const graph::Violation& v : current) now.insert(key_of(v));

  BaselineComparison out;
  for (const graph::Violation& v : current) {
    if (!before.contains(key_of(v))) out.new_violations.push_back(v);
  }
  for (const Key& key : before) {
    if (!now.contains(key)) ++out.fixed;
  }
  out.held = before.size();
  if (!out.new_violations.empty()) out.verdict = Verdict::degraded;
  else if (out.fixed > 0) out.verdict = Verdict::improved;
  return out;
}

std::optional<std::string> other_folder_warning(std::string_view baseline_target, std::string_view target) {
  if (baseline_target.empty() || target.empty() || baseline_target == target) return std::nullopt;
  return "⚠ the baseline analysed '" + text::escape_controls(baseline_target) + "', not '" +
         text::escape_controls(target) +
         "': its violations are compared with this folder's as if they were its past; gate each folder against a "
         "baseline taken of that folder";
}

}  // namespace cli::check
