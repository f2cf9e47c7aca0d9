#include "cli/check/baseline.hpp"

#include <functional>
#include <string>
#include <tuple>
#include <unordered_set>

#include "cli/check/checkout_prefix.hpp"
#include "cli/check/focus.hpp"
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

namespace {

// The files of a snapshot's "files" levels, as paths below its folder.
std::unordered_set<std::string_view> folder_files(const graph::Snapshot& snapshot) {
  std::unordered_set<std::string_view> files;
  for (const auto& [id, language] : snapshot.languages) {
    const auto level = language.graphs.find("files");
    if (level == language.graphs.end()) continue;
    for (const api::Node& node : level->second.nodes) {
      if (const std::optional<std::string_view> relative = relative_location(node.id)) files.insert(*relative);
    }
  }
  return files;
}

// Whether the files of two runs are one folder's (see baseline.hpp); none
// when either holds no file.
std::optional<bool> one_folders_files(const graph::Snapshot& baseline, const graph::Snapshot& current) {
  const std::unordered_set<std::string_view> before = folder_files(baseline);
  const std::unordered_set<std::string_view> now = folder_files(current);
  if (before.empty() || now.empty()) return std::nullopt;
  const auto& fewer = before.size() <= now.size() ? before : now;
  const auto& more = before.size() <= now.size() ? now : before;
  std::size_t shared = 0;
  for (std::string_view path : fewer) shared += more.contains(path) ? 1 : 0;
  return static_cast<double>(shared) >= kSharedFilesShare * static_cast<double>(fewer.size());
}

// The place a snapshot records for its folder in its checkout, as bytes;
// none where it records none, or one that is not used (one that is no
// record, or no plain path below the top: used_place, whose warning the
// run gives where it reads the snapshot).
std::optional<std::string> recorded_place(const graph::Snapshot& snapshot) {
  UsedPlace place = used_place(snapshot, {});
  if (place.refused || place.prefix.empty()) return std::nullopt;
  return std::move(place.prefix);
}

// Whether two runs are one folder's: by their places in their checkouts
// where both record one, else by the files they hold (see baseline.hpp).
bool one_folder(const graph::Snapshot& baseline, const graph::Snapshot& current) {
  const std::optional<std::string> before = recorded_place(baseline);
  const std::optional<std::string> now = recorded_place(current);
  if (before && now) return *before == *now;
  return one_folders_files(baseline, current).value_or(false);
}

}  // namespace

std::optional<std::string> other_folder_warning(const graph::Snapshot& baseline, const graph::Snapshot& current) {
  const std::string_view baseline_target = baseline.target;
  const std::string_view target = current.target;
  if (baseline_target.empty() || target.empty() || baseline_target == target) return std::nullopt;
  if (one_folder(baseline, current)) return std::nullopt;
  return "⚠ the baseline analysed '" + text::escape_controls(baseline_target) + "', not '" +
         text::escape_controls(target) +
         "': its violations are compared with this folder's as if they were its past; gate each folder against a "
         "baseline taken of that folder";
}

}  // namespace cli::check
