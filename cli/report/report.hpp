// The `report` command: analyse the input (or read a snapshot back), choose
// the artifacts, expand their path templates from the snapshot's facts and
// write them.
//
// Written now: the JSON snapshot, the SARIF log and the Code Quality report
// (over every current violation, in the order they were found). The HTML
// page, which a plain `report` also writes, is passed over with a warning
// until the viewer exists; the scorecard and the fix prompt (--prompt) are
// refused as not yet available.
#pragma once

#include <string>

#include "cli/args.hpp"
#include "cli/config/model.hpp"
#include "graph/snapshot.hpp"
#include "platform/error/error.hpp"

namespace cli::report {

// The JSON artifact's text: the snapshot in canonical order, keys sorted,
// two-space indentation, without a final line end.
std::string render_snapshot_json(const graph::Snapshot& snapshot);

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

}  // namespace cli::report
