// The console scorecard of `report --output.scorecard`: one row per design
// principle with how many modules pass its metric's warning and info
// thresholds and the worst of them, then the worst modules, then a hint that
// names the fix-prompt command. `--focus` narrows it to one principle or one
// metric.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check/focus.hpp"
#include "cli/recommend/model.hpp"
#include "cli/report/artifacts.hpp"
#include "graph/snapshot.hpp"
#include "platform/error/error.hpp"

namespace cli::recommend {

// The options of `report` that shape the scorecard and the prompt.
struct ScorecardOptions {
  std::optional<std::string> focus;
  std::optional<std::string> language;
  check::FocusFilter focus_filter;  // what the `--focus-path` values make
  std::vector<std::string> severity;
  std::optional<std::uint64_t> top;
};

// How the scored language was chosen, when the snapshot holds several and
// `--language` named none: the card says which one it scores and how to
// score another.
struct LanguageChoice {
  std::vector<std::string> languages;  // every language of the snapshot, ascending; empty: nothing to say
  // The `--focus` value the language alone carries; nothing when it is the
  // first language by name.
  std::optional<std::string> carried;
  // The other languages that have a module under the `--focus-path` values,
  // ascending.
  std::vector<std::string> focused_elsewhere;
};

// The scorecard text; ends with a line feed.
std::string render_scorecard(std::string_view language, const graph::LevelGraph& level,
                             std::span<const api::Principle> principles, std::span<const Severity> tiers,
                             std::optional<std::uint64_t> top, const std::optional<Focus>& focus,
                             const check::FocusFilter& filter, const LanguageChoice& choice = {});

// Chooses the language, resolves the options, renders the scorecard and
// writes it to `target`: its path template expanded with the naming values
// and resolved when the run's artifacts were judged.
error::Result<void> build_recommendations(const graph::Snapshot& snapshot, const ScorecardOptions& options,
                                          const report::ArtifactTarget& target);

}  // namespace cli::recommend
