// One language of an analysis run, through three timed stages:
//   parse       the plugin's file graph (`structure`) and level views;
//   complexity  every file measured and its catalogue metrics written;
//   projection  edges normalised, function units added (when the
//               "functions" level is on), ids made relative to the project,
//               ignore rules, cycles, coupling, derived and project metrics,
//               statistics, and each level projected into a level graph.
// Then the language's principles, prompt template and tool versions.
//
// Function units are told apart from file nodes by where they came from
// (the plugin's `functions` operation), never by a "#" in their id: a real
// path may hold one ("C#/x.py"). Two units of one file with the same name
// on the same line (two anonymous functions, say) would share the id
// "<file>#<name>@<line>"; the first keeps it and each later one gets
// "~2", "~3", … appended, the first number not yet taken.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config/model.hpp"
#include "graph/level_graph.hpp"
#include "graph/nodepath.hpp"
#include "graph/registry/budget.hpp"
#include "graph/run_facts.hpp"
#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugin-api/principle.hpp"

namespace cli::pipeline {

struct LanguageRun {
  std::vector<api::Principle> principles;
  api::PromptTemplate prompt;
  std::vector<api::ToolVersion> versions;
  std::vector<graph::StageTime> timings;  // parse, complexity, projection
  std::map<std::string, graph::LevelGraph> graphs;
  graph::Roots roots;
  // Whether the file graph holds a node of a kind other than "external"
  // once the ignore rules have removed theirs. Without one the language has
  // nothing to measure or gate: the run stops there, and the pipeline skips
  // the language.
  bool has_internal_nodes = false;
  // Whether the plugin found such nodes and the ignore rules removed them
  // all.
  bool all_ignored = false;
  // The metric formulas a budget stopped, which the run's budget warning
  // names (a language warns of those its per-value budget stopped itself).
  graph::registry::StoppedFormulas stopped_formulas;
  // The project's metrics that gave no value on any node, in key order,
  // which the run names once each, with the languages
  // (unproductive_metrics.hpp).
  std::vector<std::string> unproductive_metrics;
  // How many test files the plugin's walk found and left out.
  std::size_t test_files = 0;
};

// Every formula of the language takes its steps from `formula_steps`, the
// run's budget.
error::Result<LanguageRun> run_language(std::string_view lang, const std::filesystem::path& input_dir,
                                        const api::WalkOptions& walk, const toml::table& plugin_table,
                                        const config::LangConfig& settings,
                                        const std::optional<std::string>& prompt_override,
                                        cel::StepBudget& formula_steps);

// Keeps "target" and every root whose name, in braces, occurs in the id or
// the "path" text of a node of one of the levels, or in an end of one of
// their edges (an edge end may name no node and still lie under a root).
void prune_roots(graph::Roots& roots, std::span<const graph::LevelGraph* const> levels);

// Gives every id that repeats an earlier one in `units` a "~N" suffix (see
// above).
void disambiguate_unit_ids(std::vector<api::Node>& units);

// A number in its shortest form that reads back as the same value, whole
// numbers without a fraction ("800", "0.1").
std::string shortest_number(double value);

}  // namespace cli::pipeline
