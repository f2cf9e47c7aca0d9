// The analysis of a source directory, from the input path to a complete
// snapshot: the project configuration, the choice of languages, each
// language's run, the violations and the git facts.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.hpp"
#include "cli/check/violations.hpp"
#include "cli/config/confined_paths.hpp"
#include "cli/config/model.hpp"
#include "cli/config/rule_sources.hpp"
#include "cli/config/unread_languages.hpp"
#include "graph/snapshot.hpp"
#include "graph/violation.hpp"
#include "platform/error/error.hpp"

namespace cli::pipeline {

// The languages a run of a tree chose (none known for a snapshot read
// back).
struct RunLanguages {
  std::vector<std::string> chosen;  // in the order run, those without nodes too
  // Whether the user named them (`--plugins`, else `[plugins] enabled`)
  // rather than detection.
  bool named = false;
};

// What `report` and `check` work from, whether analysed now or read back
// from a snapshot file.
struct AnalysisResult {
  graph::Snapshot snapshot;
  std::vector<graph::Violation> violations;
  config::OutputConfig output;  // the project's artifact settings
  check::RulesByLanguage rules;  // the effective rules of each language kept
  config::RuleSources rule_sources;  // where each gate rule in force was set
  config::PathSources path_sources;  // which file chose each artifact path
  config::PathRoots path_roots;      // where a path from a file may lead
  // The languages whose files the tree holds but detection left out (none
  // for a snapshot read back).
  std::vector<config::UnreadLanguage> unread;
  // The test files each language of the snapshot left out, where it left
  // out any.
  std::map<std::string, std::size_t> test_files = {};
  // The project configuration the run read, by which what it left out is
  // told (cli/pipeline/tree_look.hpp).
  std::shared_ptr<const config::Config> config = nullptr;
  // The languages chosen; none for a snapshot read back.
  std::optional<RunLanguages> languages = std::nullopt;
};

// What a command's own check of the project configuration is shown: the
// configuration, which file chose each artifact path and where such a path
// may lead, and the naming values of the artifact paths known by then.
struct LoadedConfig {
  const config::Config& config;
  const config::PathSources& path_sources;
  const config::PathRoots& path_roots;
  // The snapshot's target (the analysed directory as shown).
  std::string_view target;
  // A snapshot read back: all its naming values are known (its commit and
  // time too); none for a tree about to be analysed.
  const graph::Snapshot* snapshot = nullptr;
};

// A command's own check of the project configuration, run as soon as it is
// loaded, before anything is walked or parsed; its error ends the run as it
// comes.
using ConfigCheck = std::function<error::Result<void>(const LoadedConfig&)>;

// `cycle_rules` and `thresholds` are the `check` options of those names
// (empty for `report`), handed to the configuration loader.
error::Result<AnalysisResult> run_pipeline(const AnalyzeArgs& args, std::span<const std::string> cycle_rules,
                                           std::span<const std::string> thresholds,
                                           const ConfigCheck& check_config = {});

// Fails when two languages produced a node of the same id (external nodes
// aside).
error::Result<void> check_one_language_per_file(const std::map<std::string, graph::LanguageSnapshot>& languages);

// The command text of this process: "vorlix" and its arguments, joined by
// blanks, as `main` forms it.
std::string process_command_text();

}  // namespace cli::pipeline
