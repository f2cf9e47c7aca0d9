// What `report` and `check` analyse: a source directory, handed to the
// pipeline, or a snapshot written earlier (a `.json` file or an `.html`
// report page), read back and judged by the rules of the current
// directory's project configuration.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "cli/args.hpp"
#include "cli/pipeline/pipeline.hpp"
#include "graph/snapshot.hpp"
#include "platform/error/error.hpp"

namespace cli::inputs {

using pipeline::AnalysisResult;
using pipeline::ConfigCheck;
using pipeline::LoadedConfig;

// Whether the path names a snapshot: the extension of its last component
// (after a "." that is not the first character) is "json", "htm" or
// "html" in any ASCII case.
bool is_snapshot_input(const std::filesystem::path& path);
// Whether the path is read as a report page: extension "html" or "htm".
bool is_html_input(const std::filesystem::path& path);
// Whether the path names a directory, or a link to one.
bool is_directory_path(const std::filesystem::path& path);
// Whether the input is read back as a snapshot: a snapshot input that is
// not a directory. A directory is always a source tree, whatever its name
// ("Newtonsoft.Json"); a path that does not exist goes by its extension.
bool reads_as_snapshot(const std::filesystem::path& path);

// The most a snapshot file (an input or a baseline, JSON or a report page)
// may hold: 1 GiB. A written snapshot holds some 360 bytes a file without
// its functions, so this is near three million files; read back, its
// records take about 1.3 times the text (a 1 GiB baseline of 2.8 million
// files: 15 to 20 s and 1.3 to 1.8 GB, with one edge a file or fewer), and a text that does not decode costs no
// more than one that does. A larger file is refused rather than read.
inline constexpr std::size_t kMaxSnapshotBytes = std::size_t{1} << 30;

// `cycle_rules` and `thresholds` are the `check` options of those names
// (empty for `report`). `check_config`, when given, judges the project
// configuration as soon as it is loaded, on either route.
error::Result<AnalysisResult> resolve_input(const AnalyzeArgs& args, std::span<const std::string> cycle_rules,
                                            std::span<const std::string> thresholds,
                                            const ConfigCheck& check_config = {});

// Reads one snapshot: from a report page its current snapshot (else its
// baseline), from any other path JSON. The schema version must be the one
// this build writes. A directory is refused as no snapshot, whatever its
// name; anything else that is no regular file (a FIFO, a device, a socket)
// is refused unread, saying what it is, and so is a file over
// kMaxSnapshotBytes, and a JSON file whose first bytes begin no object.
// What does not decode (graph/snapshot_json.hpp) is told with its line and
// column, after a fault of the text's syntax and another build's schema
// version, which come first.
error::Result<graph::Snapshot> load_snapshot(const std::filesystem::path& path);

}  // namespace cli::inputs
