#include "cli/pipeline/pipeline.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "cli/app.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/load.hpp"
#include "cli/config/shared_headers.hpp"
#include "cli/config/tree_survey.hpp"
#include "cli/config/unread_languages.hpp"
#include "cli/dispatch.hpp"
#include "cli/pipeline/git_facts.hpp"
#include "cli/pipeline/language_run.hpp"
#include "cli/pipeline/stopped_formulas.hpp"
#include "cli/pipeline/tracked_files.hpp"
#include "cli/pipeline/unreached.hpp"
#include "cli/version.hpp"
#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"

namespace cli::pipeline {

namespace {

namespace fs = std::filesystem;

error::Error os_error(const std::error_code& ec) { return error::Error(std::generic_category().message(ec.value())); }

// Whether C or C++ may be analysed: the languages are detected, or one of
// them is named (by `--plugins`, else by `enabled`).
bool may_run_cfamily(std::span<const std::string> plugins_arg, std::span<const std::string> enabled) {
  const std::span<const std::string> named = plugins_arg.empty() ? enabled : plugins_arg;
  return named.empty() || std::any_of(named.begin(), named.end(), [](const std::string& name) {
           const std::string lang = config::resolve_language_alias(name);
           return lang == "c" || lang == "cpp";
         });
}

}  // namespace

std::string process_command_text() {
  auto read = fileio::read_regular_file("/proc/self/cmdline");
  const std::string raw = read.ok() && *read ? std::move(**read) : std::string();
  std::vector<std::string> args;
  size_t start = raw.find('\0');  // the program path is left out
  while (start != std::string::npos && start + 1 < raw.size()) {
    const size_t end = raw.find('\0', start + 1);
    args.emplace_back(raw.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    start = end;
  }
  return text::repair_utf8(command_text(args));
}

error::Result<void> check_one_language_per_file(const std::map<std::string, graph::LanguageSnapshot>& languages) {
  std::unordered_set<std::string_view> seen;
  for (const auto& [lang, snapshot] : languages) {
    for (const auto& [level, graph] : snapshot.graphs) {
      for (const api::Node& node : graph.nodes) {
        if (node.kind == "external") continue;
        if (!seen.insert(node.id).second) {
          return error::Error("internal error: file " + text::escape_controls(node.id) +
                              " was analysed by more than one language; adjust `extensions` / `plugins` so each "
                              "file maps to exactly one language");
        }
      }
    }
  }
  return {};
}

error::Result<AnalysisResult> run_pipeline(const AnalyzeArgs& args, std::span<const std::string> cycle_rules,
                                           std::span<const std::string> thresholds, const ConfigCheck& check_config) {
  std::error_code ec;
  const fs::path input = fs::canonical(args.input, ec);
  if (ec) return os_error(ec).context("input not found: " + text::shown_path(args.input));
  if (!fs::is_directory(input, ec)) {
    return error::Error("input is not a directory: " + text::shown_path(args.input));
  }
  const fs::path workspace = fs::current_path(ec);
  if (ec) return os_error(ec);

  auto loaded = config::load_project_config(input, args.config, args.ignore_paths, cycle_rules, thresholds);
  if (!loaded.ok()) return std::move(loaded).error().context("configuration error");
  const config::ProjectConfig& project = *loaded;
  const config::Config& cfg = project.config;
  config::PathRoots path_roots{workspace, input};
  const std::string target = text::display_path(input);
  if (check_config) {
    if (auto checked = check_config(LoadedConfig{cfg, project.path_sources, path_roots, target});
        !checked.ok()) {
      return std::move(checked).error();
    }
  }
  if (auto confined = config::check_prompt_path(cfg.templates.prompt, project.path_sources, path_roots);
      !confined.ok()) {
    return std::move(confined).error().context("configuration error");
  }
  const std::string command = process_command_text();

  auto base = config::effective_lang_config(cfg, "base");
  if (!base.ok()) return std::move(base).error();
  // Every walk of the run keeps the files git tracks and notes what it
  // cannot reach in one place, named in one warning once the walks are done.
  const auto tracked = std::make_shared<api::Tracked>([input] { return tracked_files(input); });
  const auto unreached = std::make_shared<api::Unreached>();
  const auto walk_options_of = [&](const config::IgnoreConfig& ignore) {
    api::WalkOptions walk = config::walk_options(ignore);
    walk.tracked = tracked;
    walk.unreached = unreached;
    return walk;
  };
  const api::WalkOptions base_walk = walk_options_of(base->ignore);

  config::PluginTables tables = config::plugin_tables(cfg);
  config::give_project_extensions(tables, cfg.plugins.lang_tables);
  // One walk, when it is needed, counts the C and C++ sources that decide
  // whose `.h` headers are, and the files of the languages detection will
  // leave out for want of their markers.
  const bool count_sources = may_run_cfamily(args.plugins, cfg.plugins.enabled) &&
                             config::headers_need_counting(tables, cfg.plugins.lang_tables);
  const bool detecting = args.plugins.empty() && cfg.plugins.enabled.empty();
  std::vector<config::LanguageToCount> unmarked;
  if (detecting) {
    for (std::string& lang : config::unmarked_languages(tables, input)) {
      auto settings = config::effective_lang_config(cfg, lang);
      const api::WalkOptions walk = settings.ok() ? config::walk_options(settings->ignore) : base_walk;
      const api::LanguagePlugin* plugin = find_plugin(lang);
      unmarked.push_back({std::move(lang), walk.paths, plugin ? plugin->graph_reads(input, walk) : api::FileFilter()});
    }
  }
  const config::TreeSurvey survey = config::survey_tree(tables, unmarked, count_sources, input, base_walk);
  if (survey.sources) config::settle_shared_headers(tables, *survey.sources);
  const std::vector<std::string> chosen =
      config::select_languages(args.plugins, cfg.plugins.enabled, tables, input, base_walk, project.source);
  config::PluginTables chosen_tables;
  for (const std::string& lang : chosen) {
    if (auto table = tables.find(lang); table != tables.end()) chosen_tables.insert(*table);
  }
  if (auto conflicts = config::check_extension_conflicts(chosen, chosen_tables); !conflicts.ok()) {
    return std::move(conflicts).error();
  }
  std::vector<config::UnreadLanguage> unread =
      config::warn_unread_languages(survey.unmarked, chosen, chosen_tables, input);

  std::map<std::string, graph::LanguageSnapshot> languages;
  graph::Roots roots = {{"target", target}};
  std::map<std::string, std::string> versions = {{std::string(program_name()), std::string(program_version())}};
  std::vector<std::string> plugins;
  std::vector<graph::StageTime> timings;
  check::RulesByLanguage rules;
  std::map<std::string, std::size_t> test_files;

  // One budget of steps for every formula of the run, all languages.
  cel::StepBudget formula_steps(graph::registry::kRunFormulaSteps);
  StoppedByLanguage stopped_formulas;
  const toml::table no_table;
  for (const std::string& lang : chosen) {
    const auto table_it = chosen_tables.find(lang);
    const toml::table& table = table_it != chosen_tables.end() ? table_it->second : no_table;
    auto settings = config::effective_lang_config(cfg, lang);
    if (!settings.ok()) return std::move(settings).error();
    const api::WalkOptions walk = walk_options_of(settings->ignore);
    auto run = run_language(lang, input, walk, table, *settings, cfg.templates.prompt, formula_steps);
    if (!run.ok()) return std::move(run).error();
    if (!run->stopped_formulas.empty()) stopped_formulas.emplace_back(lang, std::move(run->stopped_formulas));
    if (!run->has_internal_nodes) {
      api::log_info("⚠ plugin '" + text::escape_controls(lang) + "' produced no nodes — skipping " +
                    (run->all_ignored ? "(the ignore rules leave none of its files)" : "(no source files found?)"));
      continue;
    }
    for (auto& [name, path] : run->roots) roots.insert_or_assign(name, std::move(path));
    for (auto& [tool, version] : run->versions) versions.insert_or_assign(std::move(tool), std::move(version));
    timings.insert(timings.end(), std::make_move_iterator(run->timings.begin()),
                   std::make_move_iterator(run->timings.end()));
    plugins.push_back(lang);
    if (run->test_files > 0) test_files.insert_or_assign(lang, run->test_files);
    rules.insert_or_assign(lang, std::move(settings->rules));
    languages.insert_or_assign(lang, graph::LanguageSnapshot{std::move(run->graphs), std::move(run->principles),
                                                             std::move(run->prompt)});
  }
  if (std::optional<std::string> warning = unreached_warning(*unreached, input)) api::log_info(*warning);
  warn_run_budget_spent(formula_steps, stopped_formulas);
  if (languages.empty() && !chosen.empty()) {
    return error::Error("all detected languages produced empty graphs in " + text::escape_controls(target) +
                        " — no source files were analysed");
  }
  if (auto unique = check_one_language_per_file(languages); !unique.ok()) return std::move(unique).error();

  std::vector<const graph::LevelGraph*> levels;
  for (const auto& [lang, snapshot] : languages) {
    for (const auto& [level, graph] : snapshot.graphs) levels.push_back(&graph);
  }
  prune_roots(roots, levels);

  std::vector<graph::Violation> violations = check::build_violations(languages, rules);
  std::optional<graph::GitInfo> git = collect_git_info(
      input, GitOverrides{args.git_branch, args.git_commit, args.git_dirty_files, args.git_origin});
  std::sort(plugins.begin(), plugins.end());

  graph::Snapshot snapshot = graph::Snapshot::create(command, text::display_path(workspace), target, std::move(plugins),
                                                     project.source, std::move(versions), std::move(roots),
                                                     std::move(git), std::move(timings), std::move(languages));
  return AnalysisResult{std::move(snapshot),
                        std::move(violations),
                        cfg.output,
                        std::move(rules),
                        config::rule_sources(cfg.plugins.typed, project.file_rules),
                        project.path_sources,
                        std::move(path_roots),
                        std::move(unread),
                        std::move(test_files)};
}

}  // namespace cli::pipeline
