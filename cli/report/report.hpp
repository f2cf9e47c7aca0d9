// The `report` command: analyse the input (or read a snapshot back), choose
// the artifacts, expand their path templates from the snapshot's facts and
// write them.
//
// Written: the JSON snapshot, the SARIF log and the Code Quality report
// (over every current violation, in the order they were found) and the
// console scorecard; with --prompt, the fix prompt alone, on standard output.
// The HTML page, which a plain `report` also writes, is passed over with a
// warning until the viewer exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.hpp"
#include "cli/config/model.hpp"
#include "cli/report/distinct_paths.hpp"
#include "graph/snapshot.hpp"
#include "platform/error/error.hpp"
#include "platform/time/time.hpp"

namespace cli::report {

// The JSON artifact's text: the snapshot in canonical order, keys sorted,
// two-space indentation, without a final line end.
std::string render_snapshot_json(const graph::Snapshot& snapshot);

// The name of the page written against a baseline: ".html" becomes
// "-diff.html" (byte for byte, so ".HTML" does not count), any other path
// gains "-diff"; "stdout" and "-" stay.
std::string diff_page_path(std::string_view path);

// Which artifacts a run writes.
struct ArtifactChoice {
  bool json = false;
  bool html = false;
  bool sarif = false;
  bool codequality = false;
  bool scorecard = false;

  friend bool operator==(const ArtifactChoice&, const ArtifactChoice&) = default;
};

// The JSON snapshot and the HTML page whenever nothing else is requested,
// whatever the configuration says; the others when the command line asks
// for them or the configuration enables them (the scorecard only on the
// command line).
ArtifactChoice choose_artifacts(const Report& report, const config::OutputConfig& output);

// The values the path templates are expanded with (artifacts.hpp).
struct Naming {
  std::string project_dir;              // the snapshot's target
  std::optional<std::string> git_hash;  // its commit, none without git facts
  datetime::UtcTime generated_at;
};

// Those of a snapshot: taken from it, so that a snapshot read back names its
// artifacts as when it was written.
Naming naming_of(const graph::Snapshot& snapshot);

// The expanded path of each chosen artifact (the page's "-diff" name against
// a baseline), in the order they are written.
struct ArtifactPlan {
  std::vector<ArtifactPath> all;
  std::string json, html, sarif, codequality, scorecard;
};
ArtifactPlan artifact_paths(const Report& report, const config::OutputConfig& output, const ArtifactChoice& chosen,
                             const Naming& naming);

}  // namespace cli::report
