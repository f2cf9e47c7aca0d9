/*
 * Builds a Snapshot by moving each caller-supplied part into place, then stamping it with the
 * schema version this build writes and the current UTC time. Taking arguments by value lets a
 * caller move its large maps and vectors in without copying them.
 */
#include "graph/snapshot.hpp"

namespace graph {

Snapshot Snapshot::create(std::string command, std::string workspace, std::string target,
                          std::vector<std::string> plugins, std::optional<std::string> config_file,
                          std::map<std::string, std::string> versions, std::map<std::string, std::string> roots,
                          std::optional<GitInfo> git, std::vector<StageTime> timings,
                          std::map<std::string, LanguageSnapshot> languages) {
  Snapshot s;
  s.schema_version = std::string(kSchemaVersion);
  // The time is read at assembly, so two calls with identical arguments can still compare unequal
  // under the defaulted ==.
  s.generated_at = datetime::now_utc();
  s.command = std::move(command);
  s.workspace = std::move(workspace);
  s.target = std::move(target);
  s.plugins = std::move(plugins);
  s.config_file = std::move(config_file);
  s.versions = std::move(versions);
  s.roots = std::move(roots);
  s.git = std::move(git);
  s.timings = std::move(timings);
  s.languages = std::move(languages);
  return s;
}

}  // namespace graph
