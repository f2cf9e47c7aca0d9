#include "cli/pipeline/pipeline.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "cli/app.hpp"
#include "cli/check/note_warnings.hpp"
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
#include "cli/pipeline/unproductive_metrics.hpp"
#include "cli/pipeline/unread_manifests.hpp"
#include "cli/pipeline/unreached.hpp"
#include "cli/version.hpp"
#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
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

// The analysed folder: the input path made canonical, which must name a
// folder.
error::Result<fs::path> input_folder(const fs::path& given) {
  std::error_code ec;
  fs::path input = fs::canonical(given, ec);
  if (ec) return os_error(ec).context("input not found: " + text::shown_path(given));
  if (!fs::is_directory(input, ec)) return error::Error("input is not a directory: " + text::shown_path(given));
  return input;
}

error::Result<fs::path> current_folder() {
  std::error_code ec;
  fs::path workspace = fs::current_path(ec);
  if (ec) return os_error(ec);
  return workspace;
}

// The project configuration, and what its paths are judged by.
struct CheckedProject {
  config::ProjectConfig loaded;
  config::PathRoots path_roots;
  std::string target;  // the analysed folder as shown
};

// Loads the project configuration and checks it before anything is walked:
// by the command's own check, then the prompt template's path.
error::Result<CheckedProject> load_checked_project(const AnalyzeArgs& args, const fs::path& input,
                                                   const fs::path& workspace, std::span<const std::string> cycle_rules,
                                                   std::span<const std::string> thresholds,
                                                   const ConfigCheck& check_config) {
  auto loaded = config::load_project_config(input, args.config, args.ignore_paths, cycle_rules, thresholds);
  if (!loaded.ok()) return std::move(loaded).error().context("configuration error");
  CheckedProject project{std::move(*loaded), config::PathRoots{workspace, input}, text::display_path(input)};
  const config::ProjectConfig& p = project.loaded;
  if (check_config) {
    if (auto checked = check_config(LoadedConfig{p.config, p.path_sources, project.path_roots, project.target});
        !checked.ok()) {
      return std::move(checked).error();
    }
  }
  if (auto confined = config::check_prompt_path(p.config.templates.prompt, p.path_sources, project.path_roots);
      !confined.ok()) {
    return std::move(confined).error().context("configuration error");
  }
  return project;
}

// What every walk of the run shares: the files git tracks, asked for once
// when a walk first needs them, the ignore files read and compiled by the
// first walk that meets them, and what the walks cannot reach, named in one
// warning once they are done, with the manifests the plugins cannot read.
class RunWalks {
 public:
  explicit RunWalks(const fs::path& input)
      : tracked_(std::make_shared<api::Tracked>([input] { return tracked_files(input); },
                                                [](const std::string& top) { return tracked_files(top); })),
        unreached_(std::make_shared<api::Unreached>()),
        kept_ignores_(std::make_shared<api::KeptIgnoreFiles>()),
        manifests_(std::make_shared<api::UnreadManifests>()) {}

  // The walk options of an `[ignore]` table.
  api::WalkOptions options(const config::IgnoreConfig& ignore) const {
    api::WalkOptions walk = config::walk_options(ignore);
    walk.tracked = tracked_;
    walk.unreached = unreached_;
    walk.kept_ignores = kept_ignores_;
    walk.manifests = manifests_;
    return walk;
  }

  void warn_unreached(const fs::path& input) const {
    if (std::optional<std::string> warning = unreached_warning(*unreached_, input)) api::log_info(*warning);
    if (std::optional<std::string> warning = users_files_warning(*unreached_)) api::log_info(*warning);
    for (const std::string& warning : unread_manifest_warnings(*manifests_, input)) api::log_info(warning);
  }

 private:
  std::shared_ptr<api::Tracked> tracked_;
  std::shared_ptr<api::Unreached> unreached_;
  std::shared_ptr<api::KeptIgnoreFiles> kept_ignores_;
  std::shared_ptr<api::UnreadManifests> manifests_;
};

// The walk options of `[plugins.base]`, which the choice of languages walks
// with.
error::Result<api::WalkOptions> base_walk_options(const config::Config& cfg, const RunWalks& walks) {
  auto base = config::effective_lang_config(cfg, "base");
  if (!base.ok()) return std::move(base).error();
  return walks.options(base->ignore);
}

// The languages detection will leave out for want of their markers, each
// with what its own run would read of the tree.
std::vector<config::LanguageToCount> languages_to_count(const config::PluginTables& tables, const config::Config& cfg,
                                                        const fs::path& input, const api::WalkOptions& base_walk) {
  std::vector<config::LanguageToCount> unmarked;
  for (std::string& lang : config::unmarked_languages(tables, input)) {
    auto settings = config::effective_lang_config(cfg, lang);
    const api::WalkOptions walk = settings.ok() ? config::walk_options(settings->ignore) : base_walk;
    const api::LanguagePlugin* plugin = find_plugin(lang);
    unmarked.push_back({std::move(lang), walk.paths, plugin ? plugin->graph_reads(input, walk) : api::FileFilter()});
  }
  return unmarked;
}

// One walk, when it is needed, counts the C and C++ sources that decide
// whose `.h` headers are (settled in `tables` then), and the files of the
// languages detection will leave out for want of their markers (in the
// survey returned).
config::TreeSurvey survey_and_settle_headers(config::PluginTables& tables, const AnalyzeArgs& args,
                                             const config::Config& cfg, const fs::path& input,
                                             const api::WalkOptions& base_walk) {
  const bool count_sources = may_run_cfamily(args.plugins, cfg.plugins.enabled) &&
                             config::headers_need_counting(tables, cfg.plugins.lang_tables);
  const bool detecting = args.plugins.empty() && cfg.plugins.enabled.empty();
  const std::vector<config::LanguageToCount> unmarked =
      detecting ? languages_to_count(tables, cfg, input, base_walk) : std::vector<config::LanguageToCount>();
  config::TreeSurvey survey = config::survey_tree(tables, unmarked, count_sources, input, base_walk);
  if (survey.sources) config::settle_shared_headers(tables, *survey.sources);
  return survey;
}

// The plugin tables of the chosen languages (none for a language no plugin
// serves).
config::PluginTables tables_of(std::span<const std::string> chosen, const config::PluginTables& tables) {
  config::PluginTables out;
  for (const std::string& lang : chosen) {
    if (auto table = tables.find(lang); table != tables.end()) out.insert(*table);
  }
  return out;
}

// The languages the run analyses, in the order chosen, with their plugin
// tables, and those whose files the tree holds but the run leaves out.
struct ChosenLanguages {
  std::vector<std::string> names;
  // Whether the user named them (`--plugins`, else `[plugins] enabled`)
  // rather than detection.
  bool named = false;
  config::PluginTables tables;
  std::vector<config::UnreadLanguage> unread;
};

error::Result<ChosenLanguages> choose_languages(const AnalyzeArgs& args, const config::ProjectConfig& project,
                                                const fs::path& input, const api::WalkOptions& base_walk) {
  const config::Config& cfg = project.config;
  config::PluginTables tables = config::plugin_tables(cfg);
  config::give_project_extensions(tables, cfg.plugins.lang_tables);
  const config::TreeSurvey survey = survey_and_settle_headers(tables, args, cfg, input, base_walk);
  ChosenLanguages chosen;
  chosen.names = config::select_languages(args.plugins, cfg.plugins.enabled, tables, input, base_walk, project.source);
  chosen.named = !args.plugins.empty() || !cfg.plugins.enabled.empty();
  chosen.tables = tables_of(chosen.names, tables);
  if (auto conflicts = config::check_extension_conflicts(chosen.names, chosen.tables); !conflicts.ok()) {
    return std::move(conflicts).error();
  }
  chosen.unread = config::warn_unread_languages(survey.unmarked, chosen.names, chosen.tables, input);
  return chosen;
}

// One budget of steps for every formula of the run, all languages, and the
// formulas it stopped.
struct FormulaBudget {
  cel::StepBudget steps{graph::registry::kRunFormulaSteps};
  StoppedByLanguage stopped;
};

// A language that produced no nodes, skipped.
struct SkippedLanguage {
  std::string lang;
  bool all_ignored = false;  // the ignore rules left none of its files
};

// What the languages that produced nodes give the snapshot.
struct LanguageTotals {
  explicit LanguageTotals(const std::string& target) : roots{{"target", target}} {}

  void add(const std::string& lang, LanguageRun& run, config::LangConfig& settings) {
    for (auto& [name, path] : run.roots) roots.insert_or_assign(name, std::move(path));
    for (auto& [tool, version] : run.versions) versions.insert_or_assign(std::move(tool), std::move(version));
    timings.insert(timings.end(), std::make_move_iterator(run.timings.begin()),
                   std::make_move_iterator(run.timings.end()));
    plugins.push_back(lang);
    if (run.test_files > 0) test_files.insert_or_assign(lang, run.test_files);
    rules.insert_or_assign(lang, std::move(settings.rules));
    languages.insert_or_assign(
        lang, graph::LanguageSnapshot{std::move(run.graphs), std::move(run.principles), std::move(run.prompt)});
  }

  std::map<std::string, graph::LanguageSnapshot> languages;
  graph::Roots roots;
  std::map<std::string, std::string> versions = {{std::string(program_name()), std::string(program_version())}};
  std::vector<std::string> plugins;
  std::vector<graph::StageTime> timings;
  check::RulesByLanguage rules;
  std::map<std::string, std::size_t> test_files;
  // The languages the user named that produced no nodes, said once the run
  // knows whether it passes.
  std::vector<SkippedLanguage> skipped_named;
};

// The line of a language skipped: a warning, but at the verbose level for
// a language the user named in a run that passes all the same (a package of
// a workspace gated with the languages of all of them holds no file of some).
void say_skipped(const SkippedLanguage& skipped, bool verbose) {
  const std::string why =
      skipped.all_ignored ? "(the ignore rules leave none of its files)" : "(no source files found?)";
  const std::string line = "⚠ plugin '" + text::escape_controls(skipped.lang) + "' produced no nodes — skipping " + why;
  if (verbose) {
    api::log_verbose(line);
  } else {
    api::log_info(line);
  }
}

// Runs each chosen language in turn; one that produced no nodes is skipped.
error::Result<LanguageTotals> run_languages(const ChosenLanguages& chosen, const config::Config& cfg,
                                            const fs::path& input, const std::string& target, const RunWalks& walks,
                                            FormulaBudget& formulas) {
  LanguageTotals totals(target);
  const toml::table no_table;
  UnproductiveMetrics unproductive;
  for (const std::string& lang : chosen.names) {
    const auto table_it = chosen.tables.find(lang);
    const toml::table& table = table_it != chosen.tables.end() ? table_it->second : no_table;
    auto settings = config::effective_lang_config(cfg, lang);
    if (!settings.ok()) return std::move(settings).error();
    const api::WalkOptions walk = walks.options(settings->ignore);
    auto run = run_language(lang, input, walk, table, *settings, cfg.templates.prompt, formulas.steps);
    if (!run.ok()) return std::move(run).error();
    if (!run->stopped_formulas.empty()) formulas.stopped.emplace_back(lang, std::move(run->stopped_formulas));
    for (std::string& key : run->unproductive_metrics) unproductive[std::move(key)].push_back(lang);
    if (run->has_internal_nodes) {
      totals.add(lang, *run, *settings);
    } else if (chosen.named) {
      totals.skipped_named.push_back({lang, run->all_ignored});
    } else {
      say_skipped({lang, run->all_ignored}, false);
    }
  }
  for (const std::string& line : unproductive_metric_warnings(unproductive, totals.languages.size() > 1)) {
    api::log_info(line);
  }
  return totals;
}

// Fails when the languages chosen all produced no nodes, but with
// `allow_empty`, which says so in a notice; or when two of them analysed one
// file.
error::Result<void> check_languages_kept(const LanguageTotals& totals, std::span<const std::string> chosen,
                                         const std::string& target, bool allow_empty) {
  if (totals.languages.empty() && !chosen.empty()) {
    if (!allow_empty) {
      return error::Error("all detected languages produced empty graphs in " + text::escape_controls(target) +
                          " — no source files were analysed");
    }
    api::log_info("notice: " + text::listed_escaped(chosen, chosen.size(), " and ") + " produced no nodes in " +
                  text::escape_controls(target) + "; nothing to analyse (`--allow-empty`)");
  }
  return check_one_language_per_file(totals.languages);
}

std::vector<const graph::LevelGraph*> levels_of(const std::map<std::string, graph::LanguageSnapshot>& languages) {
  std::vector<const graph::LevelGraph*> levels;
  for (const auto& [lang, snapshot] : languages) {
    for (const auto& [level, graph] : snapshot.graphs) levels.push_back(&graph);
  }
  return levels;
}

// The violations, the git facts and the snapshot, with what the commands
// read of the configuration beside it.
AnalysisResult assemble_result(const AnalyzeArgs& args, CheckedProject& project, ChosenLanguages& chosen,
                               LanguageTotals& totals, std::string command, const fs::path& workspace,
                               const fs::path& input) {
  check::Judgement judged =
      check::judge_rules(totals.languages, totals.rules, check::project_names(project.loaded.config));
  check::warn_check_notes(judged.notes);
  std::vector<graph::Violation> violations = std::move(judged.violations);
  std::optional<graph::GitInfo> git = collect_git_info(
      input, GitOverrides{args.git_branch, args.git_commit, args.git_dirty_files, args.git_origin});
  std::sort(totals.plugins.begin(), totals.plugins.end());

  const config::ProjectConfig& p = project.loaded;
  auto config = std::make_shared<const config::Config>(p.config);
  graph::Snapshot snapshot = graph::Snapshot::create(
      std::move(command), text::display_path(workspace), project.target, std::move(totals.plugins), p.source,
      std::move(totals.versions), std::move(totals.roots), std::move(git), std::move(totals.timings),
      std::move(totals.languages));
  return AnalysisResult{std::move(snapshot),
                        std::move(violations),
                        p.config.output,
                        std::move(totals.rules),
                        config::rule_sources(p.config.plugins.typed, p.file_rules),
                        p.path_sources,
                        std::move(project.path_roots),
                        std::move(chosen.unread),
                        std::move(totals.test_files),
                        std::move(config),
                        RunLanguages{std::move(chosen.names), chosen.named}};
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
  auto input = input_folder(args.input);
  if (!input.ok()) return std::move(input).error();
  auto workspace = current_folder();
  if (!workspace.ok()) return std::move(workspace).error();
  auto project = load_checked_project(args, *input, *workspace, cycle_rules, thresholds, check_config);
  if (!project.ok()) return std::move(project).error();
  const config::Config& cfg = project->loaded.config;
  std::string command = process_command_text();

  const RunWalks walks(*input);
  auto base_walk = base_walk_options(cfg, walks);
  if (!base_walk.ok()) return std::move(base_walk).error();
  auto chosen = choose_languages(args, project->loaded, *input, *base_walk);
  if (!chosen.ok()) return std::move(chosen).error();

  FormulaBudget formulas;
  auto totals = run_languages(*chosen, cfg, *input, project->target, walks, formulas);
  if (!totals.ok()) return std::move(totals).error();
  const bool passes = !totals->languages.empty() || args.allow_empty;
  for (const SkippedLanguage& skipped : totals->skipped_named) say_skipped(skipped, passes);
  walks.warn_unreached(*input);
  warn_run_budget_spent(formulas.steps, formulas.stopped);
  if (auto kept = check_languages_kept(*totals, chosen->names, project->target, args.allow_empty); !kept.ok()) {
    return std::move(kept).error();
  }
  prune_roots(totals->roots, levels_of(totals->languages));

  return assemble_result(args, *project, *chosen, *totals, std::move(command), *workspace, *input);
}

}  // namespace cli::pipeline
