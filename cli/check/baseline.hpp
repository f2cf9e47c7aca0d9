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
// name old. The warning that says so, naming both folders
// (`baseline_target`, the baseline snapshot's `target`; `target`, this
// run's); none when they are the same, or one of them is not known.
std::optional<std::string> other_folder_warning(std::string_view baseline_target, std::string_view target);

}  // namespace cli::check
