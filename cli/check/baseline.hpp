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
// (the repository's top, for a package's gate), it calls every violation
// new whose file lies elsewhere there, and one of another file of the same
// name old. Whether the baseline is this folder's past is judged by what it
// holds, not by where it was taken: the same folder of another clone (a CI
// job's build folder, a developer's checkout) holds the same files below
// it, but for those that came and went between the two runs; another
// folder names them otherwise (the root's snapshot as
// "packages/api/src/a.py", the package's own as "src/a.py").
//
// The files each run holds are the nodes of its "files" levels below its
// folder, of every language. The baseline is this folder's past when at
// least half the files of the run that holds fewer (kSharedFilesShare) are
// files of the other by the same path: a folder that grew or shrank since
// keeps most of its smaller self, while another folder's paths, which lack
// or carry the folder between them, meet only by chance ("src/index.ts" of
// two packages). Two runs of one folder (the same `target`) are always one
// folder's, and where either holds no file, nothing can be judged by what
// they hold: the folders are then compared by their paths, as before.
inline constexpr double kSharedFilesShare = 0.5;

// The warning that says the baseline is another folder's, naming both
// folders (the baseline snapshot's `target` and this run's); none when the
// baseline is this folder's past (see above), or one of the folders is not
// known.
std::optional<std::string> other_folder_warning(const graph::Snapshot& baseline, const graph::Snapshot& current);

}  // namespace cli::check
