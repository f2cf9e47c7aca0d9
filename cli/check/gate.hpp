// The gate itself, once the input is resolved: relative mode against a
// baseline, the focus filters, ranking, the chosen findings format, the
// suggested configuration, and the verdict on the exit status.
//
// It runs once the input and the baseline have been read successfully, so
// that nothing reaches standard output before them; what it prints goes to
// a sink piece by piece (the findings of a large run are never held whole),
// or is returned as one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.hpp"
#include "cli/check/focus.hpp"
#include "cli/check/left_out.hpp"
#include "cli/check/pieces.hpp"
#include "cli/check/suggest.hpp"
#include "cli/config/model.hpp"
#include "cli/config/rule_sources.hpp"
#include "graph/snapshot.hpp"
#include "graph/violation.hpp"

namespace cli::check {

struct GateOptions {
  std::vector<std::string> focus_path;  // as typed, for the focus text
  // The filter the `--focus-path` values make (read_focus_paths); one
  // without patterns filters nothing.
  FocusFilter path_filter;
  std::vector<std::string> focus;
  OutputFormat format = OutputFormat::human;
  std::optional<std::uint64_t> top;
  bool exit_zero = false;
  bool suggest_config = false;
  // Where each gate rule in force was set, named by the tuning hints of
  // `human` and the opening of `prompt`.
  config::RuleSources rule_sources;
  // The analysed folder, by which the SARIF log names each file by its
  // bytes; none for a snapshot read back.
  std::filesystem::path tree;
  // The tree's path below the top of its git work tree (checkout_prefix.hpp),
  // by which the `github`, `sarif` and `codequality` findings name each file
  // from that top; empty at the top and outside git; for a snapshot, the
  // one it recorded, if any.
  std::string checkout_prefix;
  // What the baseline judged that this run leaves out though the tree holds
  // it (left_out.hpp): the verdict is then "degraded" and the gate fails,
  // `human` names each in a section of its own after the findings and
  // `github` in an annotation; the other formats leave them to the log.
  LeftOut left_out;
};

struct GateOutcome {
  std::string output;    // the text for standard output, where no sink took it
  std::size_t count = 0;  // violations after baseline and focus, before --top
  // "N violation(s) found" / "N new violation(s) vs baseline" when the gate
  // fails, and what was left out after "; ".
  std::optional<std::string> failure;
  // What the run says on its log of what it printed, where no sink took
  // it: the rules whose findings show a text of their documentation cut at
  // its bound.
  std::vector<std::string> warnings;
};

// `current` are the snapshot's violations in build order; `baseline`, when
// given, the baseline snapshot's violations recomputed with today's rules.
GateOutcome run_gate(const graph::Snapshot& snapshot, const RulesByLanguage& rules,
                     std::vector<graph::Violation> current,
                     const std::optional<std::vector<graph::Violation>>& baseline, const GateOptions& options);
// The same, handing the text for standard output to `put` as it is made,
// and each warning of what it prints to `warn` before it prints any.
GateOutcome run_gate(const graph::Snapshot& snapshot, const RulesByLanguage& rules,
                     std::vector<graph::Violation> current,
                     const std::optional<std::vector<graph::Violation>>& baseline, const GateOptions& options,
                     const TextSink& put, const TextSink& warn);

// Largest weight first by the IEEE total order (+infinity before every
// finite weight), equal weights in their given order.
void rank_violations(std::vector<graph::Violation>& violations);

// The last component of the target path; "workspace" when it has none or
// it is not valid UTF-8.
std::string target_name(std::string_view target);

// The languages run, joined by ", ".
std::string plugin_text(std::span<const std::string> plugins);

}  // namespace cli::check
