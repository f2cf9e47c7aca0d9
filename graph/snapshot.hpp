// The document one analysis run produces: when, how and on what the run was
// made, and one LanguageSnapshot per analysed language. It leaves the
// process only as JSON (snapshot_json.hpp).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/level_graph.hpp"
#include "graph/run_facts.hpp"
#include "platform/time/time.hpp"
#include "plugin-api/principle.hpp"

namespace graph {

// The schema version this build writes and reads.
inline constexpr std::string_view kSchemaVersion = "5.0";

struct LanguageSnapshot {
  std::map<std::string, LevelGraph> graphs;  // by level name: "files", "functions"
  std::vector<api::Principle> principles;
  api::PromptTemplate prompt;

  friend bool operator==(const LanguageSnapshot&, const LanguageSnapshot&) = default;
};

struct Snapshot {
  std::string schema_version;
  datetime::UtcTime generated_at;
  std::string command;    // "vorlix" and the arguments, joined by blanks
  std::string workspace;  // the current directory of the run
  std::string target;     // the analysed directory, absolute, links resolved
  std::vector<std::string> plugins;        // languages with results, in run order
  std::optional<std::string> config_file;  // applied configuration file(s)
  std::map<std::string, std::string> versions;  // tool name to version
  std::map<std::string, std::string> roots;     // root name to path
  std::optional<GitInfo> git;
  std::vector<StageTime> timings;
  std::map<std::string, LanguageSnapshot> languages;

  // A snapshot of schema version "5.0" generated now (UTC).
  static Snapshot create(std::string command, std::string workspace, std::string target,
                         std::vector<std::string> plugins, std::optional<std::string> config_file,
                         std::map<std::string, std::string> versions, std::map<std::string, std::string> roots,
                         std::optional<GitInfo> git, std::vector<StageTime> timings,
                         std::map<std::string, LanguageSnapshot> languages);

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

}  // namespace graph
