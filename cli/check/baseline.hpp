// Relative mode of the gate: which of today's violations are new against a
// baseline, how many of the baseline's are gone, and the verdict.
//
// A violation is known by its key (language, rule, location); message,
// weight and line play no part, so a cycle that only grows, or a metric
// that only worsens, at the same place is not new.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/snapshot.hpp"
#include "graph/violation.hpp"

namespace cli::check {

enum class Verdict { degraded, improved, neutral };

// "degraded", "improved", "neutral".
std::string_view verdict_name(Verdict verdict);

struct BaselineComparison {
  std::vector<graph::Violation> new_violations;  // in their current order
  std::size_t fixed = 0;  // distinct baseline keys that no current violation has
  std::size_t held = 0;   // distinct baseline keys
  Verdict verdict = Verdict::neutral;
};

// Degraded with at least one new violation, else improved when something
// was fixed, else neutral.
BaselineComparison compare_with_baseline(std::span<const graph::Violation> current,
                                         std::span<const graph::Violation> baseline);

// A violation's key names its file below the analysed folder, so a
// baseline is the past of the folder it analysed alone: taken of another
// (the repository's top, for a package's gate; a sibling package), it
// calls every violation new whose file lies elsewhere there, and one of
// another file of the same name old. Whether the baseline is this
// folder's past is judged by where each folder stands in its checkout,
// not by where the checkout stands on disk: the same folder of another
// clone (a CI job's build folder, a developer's checkout) stands at the
// same place below the clone's top.
//
// Where both snapshots record their folder's place (GitInfo::prefix, as
// checkout_prefix.hpp's recorded_prefix reads it; the top records none),
// the places decide: the same place is one folder, another place another
// folder, however many files the two share (small packages of one
// monorepo share "src/index.ts" and "README.md").
//
// Where one of them records none (a snapshot at the top of its checkout,
// outside every checkout, or of an older build), what they hold decides.
// The files each run holds are the nodes of its "files" levels below its
// folder, of every language. The baseline is this folder's past when at
// least half the files of the run that holds fewer (kSharedFilesShare) are
// files of the other by the same path: a folder that grew or shrank since
// keeps most of its smaller self, while another folder's paths, which lack
// or carry the folder between them, meet only by chance. Two runs of one
// folder (the same `target`) are always one folder's, and where either
// holds no file, nothing can be judged by what they hold: the folders are
// then compared by their paths.
inline constexpr double kSharedFilesShare = 0.5;

// The warning that says the baseline is another folder's, naming both
// folders (the baseline snapshot's `target` and this run's); none when the
// baseline is this folder's past (see above), or one of the folders is not
// known.
std::optional<std::string> other_folder_warning(const graph::Snapshot& baseline, const graph::Snapshot& current);

}  // namespace cli::check
