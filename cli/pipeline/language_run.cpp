#include "cli/pipeline/language_run.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cli/check/violations.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/load.hpp"
#include "cli/dispatch.hpp"
#include "cli/pipeline/ignore_rules.hpp"
#include "cli/pipeline/projection.hpp"
#include "cli/pipeline/stopped_formulas.hpp"
#include "cli/pipeline/unproductive_metrics.hpp"
#include "cli/pipeline/unread_kinds.hpp"
#include "graph/builtin/specs.hpp"
#include "graph/coupling/coupling.hpp"
#include "graph/cycles/cycles.hpp"
#include "graph/prompt/prompt.hpp"
#include "graph/registry/eval.hpp"
#include "graph/registry/truncate.hpp"
#include "graph/registry/write.hpp"
#include "graph/stats/level_stats.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/measure.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/languages/shared/table.hpp"
#include "plugins/walker/source_files.hpp"

namespace cli::pipeline {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times one stage and appends its StageTime when it ends.
class Stage {
 public:
  Stage(std::string_view lang, std::string_view word, std::vector<graph::StageTime>& timings)
      : label_(std::string(lang) + ": " + std::string(word)), timings_(timings), start_(Clock::now()) {}
  void end(std::string detail) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
    const auto ns = static_cast<std::uint64_t>(elapsed);
    const std::uint64_t ms = ns / 1'000'000'000 * 1000 + (ns % 1'000'000'000) / 1'000'000;
    timings_.push_back(graph::StageTime{std::move(label_), ms, std::move(detail)});
  }

 private:
  std::string label_;
  std::vector<graph::StageTime>& timings_;
  Clock::time_point start_;
};

bool is_internal(const api::Node& node) { return node.kind != "external"; }

// The context of every failure of a plugin operation.
std::string plugin_failed(std::string_view lang) { return "plugin '" + text::escape_controls(lang) + "' failed"; }

std::optional<api::LevelView> take_level(std::vector<api::LevelView>& levels, std::string_view name) {
  for (auto it = levels.begin(); it != levels.end(); ++it) {
    if (it->name == name) {
      api::LevelView view = std::move(*it);
      levels.erase(it);
      return view;
    }
  }
  return std::nullopt;
}

graph::coupling::FlowKinds flow_kinds(const std::optional<api::LevelView>& files) {
  graph::coupling::FlowKinds flow;
  if (!files) return flow;
  for (const auto& [kind, spec] : files->edge_kinds) {
    if (spec.flow) flow.insert(kind);
  }
  return flow;
}

// The statistics keys: the catalogue's plain means and the coupling means,
// patched by the plugin, then by the project.
std::vector<std::string> mean_keys(const api::ReportOverride& plugin_patch, const api::ReportOverride& project_patch) {
  std::vector<std::string> keys = graph::builtin::builtin_mean_stat_keys();
  for (const char* extra : {"fan_in", "fan_out", "hk"}) keys.emplace_back(extra);
  keys = plugin_patch.stats.apply(keys);
  return project_patch.stats.apply(keys);
}

// The omit floor of every known metric: the catalogue's (with the plugin's
// overrides), the coupling metrics', the project's.
graph::stats::Floors omit_floors(std::string_view lang, const toml::table& table,
                                 const std::map<std::string, graph::builtin::MetricDef>& project) {
  graph::stats::Floors floors;
  for (const auto& [key, spec] : plugin_apply_spec_overrides(lang, table, graph::builtin::builtin_node_attributes().first)) {
    floors.insert_or_assign(key, spec.omit_at);
  }
  for (const auto& [key, spec] : graph::builtin::builtin_coupling_attributes().first) {
    floors.insert_or_assign(key, spec.omit_at);
  }
  for (const auto& [key, def] : project) floors.insert_or_assign(key, def.omit_at);
  return floors;
}

ThresholdTiers threshold_tiers(const config::LangConfig& settings) {
  ThresholdTiers tiers;
  for (const auto& [metric, gate] : settings.rules.thresholds.file) {
    double info = gate;
    if (const auto def = settings.metrics.find(metric); def != settings.metrics.end() && def->second.info) {
      info = *def->second.info;
      if (info >= gate) {
        const std::string shown = text::escape_controls(metric);
        api::log_info("⚠ `[metrics." + shown + "]` info (" + shortest_number(info) + ") ≥ gate threshold (" +
                      shortest_number(gate) + "); dropping the info tier for `" + shown + "` (the gate wins)");
        info = gate;
      }
    }
    tiers.emplace(metric, std::make_pair(info, gate));
  }
  return tiers;
}

// Why the language run dropped edges that end at no node, counted per
// cause, with the first of each cause (by source, target and line) as its
// example, so that what is said does not depend on the plugin's order. An
// edge from a file the ignore rules remove counts for nothing: the project
// asked to hear nothing of that file.
class DroppedEdges {
 public:
  enum Cause : std::uint8_t {
    kLeftOut,
    kTestFile,
    kSkipSuffix,
    kIgnored,
    kOtherGraph,
    kOtherKind,
    kNotHeld,
    kCauses
  };

  // `left_out` are the files the plugin left out, by why.
  DroppedEdges(std::string_view lang, const toml::table& table, std::span<const api::LeftOutFile> left_out)
      : lang_(lang), table_(table), left_out_(left_out) {}

  void count(const api::Edge& edge, Cause cause) {
    Tally& tally = tallies_[cause];
    ++tally.count;
    if (!tally.example || std::tie(edge.source, edge.target, edge.line) <
                              std::tie(tally.example->source, tally.example->target, tally.example->line)) {
      tally.example = edge;
    }
  }

  // The cause of an edge whose target is no node: why the plugin left the
  // target out, when it says; else the target's extension: one the language
  // reads, or another kind of file.
  Cause cause_by_target(const api::Edge& edge) {
    if (!left_out_.empty()) {
      if (why_.empty()) {
        why_.reserve(left_out_.size());
        for (const api::LeftOutFile& file : left_out_) why_.try_emplace(file.id, file.why);
      }
      if (const auto found = why_.find(edge.target); found != why_.end()) {
        switch (found->second) {
          case api::LeftOutFile::Why::test_file:
            return kTestFile;
          case api::LeftOutFile::Why::skip_suffix:
            return kSkipSuffix;
          case api::LeftOutFile::Why::warned:
            return kLeftOut;
          case api::LeftOutFile::Why::other_graph:
            return kOtherGraph;
        }
      }
    }
    if (!extensions_) extensions_ = plugins::shared::string_list(table_, "extensions");
    const std::optional<std::string_view> extension =
        plugins::walker::extension_of(plugins::shared::file_name(edge.target));
    return !extension || plugins::walker::listed_in(*extensions_, *extension) ? kNotHeld : kOtherKind;
  }

  // At the verbose level, one line: how many edges were dropped and, per
  // cause, how many, why, and one example.
  void log(const fs::path& input_dir) const {
    std::size_t total = 0;
    for (const Tally& tally : tallies_) total += tally.count;
    if (total == 0 || api::verbosity() < api::kVerbose) return;
    // The verb in the singular and in the plural, then what follows it.
    static constexpr std::string_view kWhy[kCauses][3] = {
        {"touches", "touch", " a file left out above"},
        {"leads", "lead", " to a test file while test files are left out"},
        {"leads", "lead", " to a file left out for its suffix (a generated, configuration, minified or bundled file)"},
        {"leads", "lead", " to a file the ignore rules remove"},
        {"leads", "lead", " to a file of the other of JavaScript and TypeScript, whose graph is another"},
        {"leads", "lead", " to a file of a kind the language does not read"},
        {"leads", "lead",
         " to a file the graph does not hold (one the walk leaves out: in a folder it skips, hidden, ignored by git "
         "or outside the folder it reads; one that could not be read)"},
    };
    std::string message = std::string(lang_) + ": dropped " + std::to_string(total) +
                          (total == 1 ? " edge that ends" : " edges that end") + " at no node of the graph";
    const char* separator = ": ";
    for (std::size_t cause = 0; cause < kCauses; ++cause) {
      const Tally& tally = tallies_[cause];
      if (tally.count == 0) continue;
      const api::Edge& edge = *tally.example;
      const std::string_view* why = kWhy[cause];
      message += separator + std::to_string(tally.count) + " " + std::string(why[tally.count == 1 ? 0 : 1]) +
                 std::string(why[2]);
      if (const std::string_view kinds = unread_kinds(lang_); cause == kOtherKind && !kinds.empty()) {
        message.append(" (").append(kinds).append(")");
      }
      message += ", e.g. " + shown_end(edge.source, input_dir) +
                 (edge.line ? ":" + std::to_string(*edge.line) : "") + " → " + shown_end(edge.target, input_dir);
      separator = "; ";
    }
    api::log_verbose(message);
  }

 private:
  struct Tally {
    std::size_t count = 0;
    std::optional<api::Edge> example;
  };

  // An end as a warning names a file: below the analysed folder.
  static std::string shown_end(std::string_view id, const fs::path& input_dir) {
    return plugins::shared::shown_below(fs::path(id), input_dir);
  }

  std::string_view lang_;
  const toml::table& table_;
  std::span<const api::LeftOutFile> left_out_;
  std::unordered_map<std::string_view, api::LeftOutFile::Why> why_;
  std::optional<std::vector<std::string>> extensions_;
  Tally tallies_[kCauses];
};

// Takes the file nodes the plugin left out out of the graph, after one
// warning each, and then every edge that does not end at a node of the
// graph at both ends: an edge is a dependency between two things the graph
// shows, or nothing. What leaves an edge loose is a file the graph does not
// hold: one left out (a test file, one named as generated), one that could
// not be read, one of the tree that is no source of the language (a
// stylesheet, a `.def` file a C source includes), a header another
// language's graph holds, a document in a folder the walk leaves out. The
// rest of the graph is then that of a tree without those files, whose
// imports of them lead nowhere. How many edges were dropped, and why, is
// said at the verbose level, with those the ignore rules will remove for
// leading to a file they remove (`ignored`); an edge from a file they
// remove counts for nothing.
void keep_edges_between_nodes(api::FileGraph& graph, std::span<const api::LeftOut> left_out, std::string_view lang,
                              const toml::table& table, const fs::path& input_dir,
                              const plugins::shared::IgnoredFiles& ignored) {
  std::unordered_set<std::string_view> taken;
  if (!left_out.empty()) {
    std::unordered_map<std::string_view, const std::string*> reasons;
    for (const api::LeftOut& one : left_out) reasons.try_emplace(one.id, &one.reason);
    std::erase_if(graph.nodes, [&](const api::Node& node) {
      const auto found = reasons.find(node.id);
      if (found == reasons.end() || found->second == nullptr || node.kind != "file") return false;
      plugins::shared::warn_left_out(plugins::shared::source_path(node), input_dir, lang, *found->second);
      found->second = nullptr;  // one warning, one node
      return true;
    });
    for (const auto& [id, reason] : reasons) {
      if (reason == nullptr) taken.insert(id);
    }
  }
  // The ids of the nodes, each held once: the ends of the edges that stay
  // share them from here on, whether or not the plugin made its edges of one
  // id share it, so every later step meets each id at one place.
  api::SharedTexts ids;
  for (const api::Node& node : graph.nodes) ids.get(std::string_view(node.id));
  DroppedEdges dropped(lang, table, graph.left_out);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < graph.edges.size(); ++i) {
    api::Edge& edge = graph.edges[i];
    const api::SharedText* source = ids.find(edge.source);
    const api::SharedText* target = ids.find(edge.target);
    if (source && target) {
      if (!edge.source.same(*source)) edge.source = *source;
      if (!edge.target.same(*target)) edge.target = *target;
      if (kept != i) graph.edges[kept] = std::move(edge);
      ++kept;
      continue;
    }
    if (ignored.contains(edge.source)) continue;
    if (taken.contains(edge.source) || taken.contains(edge.target)) {
      dropped.count(edge, DroppedEdges::kLeftOut);
    } else {
      dropped.count(edge, target != nullptr ? DroppedEdges::kNotHeld : dropped.cause_by_target(edge));
    }
  }
  graph.edges.erase(graph.edges.begin() + static_cast<std::ptrdiff_t>(kept), graph.edges.end());
  if (!ignored.empty()) {
    std::unordered_set<std::string_view> removed;
    for (const api::Node& node : graph.nodes) {
      if (!graph::coupling::is_external(node) && ignored.contains(node.id)) removed.insert(node.id);
    }
    if (!removed.empty()) {
      for (const api::Edge& edge : graph.edges) {
        if (removed.contains(edge.target) && !removed.contains(edge.source)) dropped.count(edge, DroppedEdges::kIgnored);
      }
    }
  }
  dropped.log(input_dir);
}

// The project's prompt template is read as every configuration file is: a
// regular file only, of bounded size (a FIFO, /dev/zero or a directory there
// is an error, never a wait or an endless read).
error::Result<api::PromptTemplate> language_prompt(const std::optional<std::string>& override_path) {
  if (!override_path) return graph::prompt::prompt_template();
  const fs::path path(*override_path);
  const std::string context = "reading [templates] prompt override " + text::shown_path(path);
  error::Result<std::string> read = config::read_template(path);
  if (!read) return error::Error(read.error().cause()).context(context);
  const std::string& text = *read;
  if (!text::is_valid_utf8(text)) return error::Error("stream did not contain valid UTF-8").context(context);
  return graph::prompt::prompt_template_from_str(text);
}

}  // namespace

std::string shortest_number(double value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

void disambiguate_unit_ids(std::vector<api::Node>& units) {
  // One pass finds the repeats. The map holds views of the units' own ids
  // (the first of equal ids, which never changes, and each new id once it is
  // given), so no id is copied; with a first id it keeps the next suffix to
  // try for its repeats. Every suffix below that one is taken, and ids are
  // only ever added, so a repeat starts there: renaming costs time in
  // proportion to the units, not to the square of the repeats of one id.
  std::unordered_map<std::string_view, int> next_suffix;
  next_suffix.reserve(units.size());
  std::vector<std::pair<size_t, int*>> repeats;
  for (size_t i = 0; i < units.size(); ++i) {
    const auto [it, first] = next_suffix.try_emplace(units[i].id, 2);
    if (!first) repeats.emplace_back(i, &it->second);
  }
  // A new id is free when no unit has it, those further on included, and no
  // earlier repeat was given it.
  for (const auto& [i, next] : repeats) {
    std::string candidate = units[i].id + "~";
    const size_t stem = candidate.size();
    for (;; ++*next) {
      candidate.resize(stem);
      candidate += std::to_string(*next);
      if (!next_suffix.contains(candidate)) break;
    }
    ++*next;
    units[i].id = std::move(candidate);
    next_suffix.emplace(units[i].id, 2);
  }
}

void prune_roots(graph::Roots& roots, std::span<const graph::LevelGraph* const> levels) {
  std::erase_if(roots, [&](const auto& root) {
    if (root.first == "target") return false;
    const std::string token = "{" + root.first + "}";
    for (const graph::LevelGraph* level : levels) {
      for (const api::Node& node : level->nodes) {
        if (node.id.find(token) != std::string::npos) return false;
        const auto path = node.attributes.find("path");
        if (path != node.attributes.end()) {
          const auto* text = std::get_if<std::string>(&path->second);
          if (text && text->find(token) != std::string::npos) return false;
        }
      }
      for (const api::Edge& edge : level->edges) {
        if (edge.source.find(token) != std::string::npos || edge.target.find(token) != std::string::npos) {
          return false;
        }
      }
    }
    return true;
  });
}

error::Result<LanguageRun> run_language(std::string_view lang, const fs::path& input_dir, const api::WalkOptions& walk,
                                        const toml::table& table, const config::LangConfig& settings,
                                        const std::optional<std::string>& prompt_override,
                                        cel::StepBudget& formula_steps) {
  LanguageRun run;
  const graph::registry::Budget budget{&formula_steps, &run.stopped_formulas};
  const std::string target = text::display_path(input_dir);

  // Parse.
  Stage parse(lang, "parse", run.timings);
  auto structure = plugin_structure(lang, table, input_dir, walk);
  if (!structure.ok()) {
    return std::move(structure).error().context(plugin_failed(lang));
  }
  api::FileGraph graph = std::move(structure->graph);
  std::vector<api::LevelView> levels = std::move(structure->levels);
  run.test_files = static_cast<std::size_t>(std::count_if(
      graph.left_out.begin(), graph.left_out.end(),
      [](const api::LeftOutFile& file) { return file.why == api::LeftOutFile::Why::test_file; }));
  size_t files = 0;
  for (const api::Node& node : graph.nodes) {
    if (node.kind == "file") ++files;
  }
  parse.end(std::to_string(graph.nodes.size()) + " nodes from " + std::to_string(files) + " files");

  // Complexity. One writer serves the whole run, so writing a node's metrics
  // reuses its evaluation contexts.
  Stage complexity(lang, "complexity", run.timings);
  graph::registry::MetricWriter metric_writer(budget);
  const cli::MetricsWriter write_metrics = [&metric_writer](api::Node& node, const api::AstMetrics& counts) {
    metric_writer.write(node, counts);
  };
  error::Result<Annotated> annotated = plugin_annotate_metrics(lang, table, graph.nodes, write_metrics);
  if (!annotated) return std::move(annotated).error().context(plugin_failed(lang));
  keep_edges_between_nodes(graph, annotated->left_out, lang, table, input_dir,
                           plugins::shared::IgnoredFiles(settings.ignore.paths, input_dir));
  complexity.end(std::to_string(annotated->count) + " nodes annotated");

  // Projection.
  Stage projection(lang, "projection", run.timings);
  graph::coupling::normalize_edges(graph);

  graph::Roots roots;
  for (auto& [name, path] : plugin_roots(lang, table, input_dir)) roots.insert_or_assign(std::move(name), std::move(path));
  roots.insert_or_assign("target", target);

  // The function units are kept apart from the file nodes and made relative
  // one by one as they are measured: they are the bulk of the level, and
  // their ids stay short while the rest is measured. Their parents are
  // "file" nodes, which the file graph's rewrite renames the same way.
  const bool functions_on = settings.levels.functions;
  std::vector<api::Node> units;
  if (functions_on) {
    const graph::Relativizer relative(target, roots);
    const cli::MetricsWriter write_unit = [&](api::Node& unit, const api::AstMetrics& counts) {
      metric_writer.write(unit, counts);
      graph::relativize_unit(unit, relative);
    };
    error::Result<std::vector<api::Node>> measured = plugin_functions(lang, table, graph.nodes, write_unit);
    if (!measured) return std::move(measured).error().context(plugin_failed(lang));
    units = std::move(*measured);
    disambiguate_unit_ids(units);
  }
  graph::relativize_to_target(graph.nodes, graph.edges, target, roots);

  const bool parsed_internal = std::any_of(graph.nodes.begin(), graph.nodes.end(), is_internal);
  auto ignored = apply_ignore_rules(graph, settings.ignore, input_dir);
  if (!ignored.ok()) return std::move(ignored).error();
  // What the ignore rules leave is what the language has: with nothing of
  // its own left it is skipped as one that found nothing, whatever its
  // parse held.
  run.has_internal_nodes =
      *ignored == 0 ? parsed_internal : std::any_of(graph.nodes.begin(), graph.nodes.end(), is_internal);
  if (!run.has_internal_nodes) {
    run.all_ignored = parsed_internal;
    return run;
  }
  if (functions_on) {
    std::unordered_set<std::string_view> kept;
    kept.reserve(graph.nodes.size());
    for (const api::Node& node : graph.nodes) kept.insert(node.id);
    std::erase_if(units, [&](const api::Node& unit) { return !unit.parent || !kept.contains(*unit.parent); });
  }

  std::optional<api::LevelView> functions_level = take_level(levels, "functions");
  std::optional<api::LevelView> files_level = take_level(levels, "files");
  const graph::coupling::FlowKinds flow = flow_kinds(files_level);

  std::vector<graph::CycleGroup> cycles = graph::cycles::annotate_cycles(graph, flow);
  check::drop_disabled_cycle_kinds(cycles, graph.nodes, settings.rules.cycles);
  graph::coupling::annotate_coupling(graph, flow);
  for (api::Node& node : graph.nodes) {
    if (is_internal(node)) metric_writer.derive(node);
  }

  std::optional<graph::registry::MetricRegistry> registry;
  api::AttributeSpecs project_specs;
  if (!settings.metrics.empty()) {
    auto compiled = graph::registry::MetricRegistry::compile(settings.metrics, &formula_steps);
    if (!compiled.ok()) return std::move(compiled).error().context("compiling [metrics] formulas");
    registry = std::move(*compiled);
    graph::registry::NodeMetricEvaluator evaluator(settings.metrics, *registry, budget);
    for (api::Node& node : graph.nodes) {
      if (is_internal(node)) evaluator.eval(node);
    }
    for (const auto& [key, def] : settings.metrics) project_specs.emplace(key, def.to_attribute_spec());
  }

  const api::ReportOverride patches[] = {plugin_report_override(lang, table),
                                         api::ReportOverride::from_table(settings.report)};
  const std::vector<std::string> stat_keys = mean_keys(patches[0], patches[1]);
  api::AttrMap stats = graph::stats::mean_stats(graph.nodes, stat_keys);

  if (registry && !registry->graph_programs().empty()) {
    const graph::stats::Floors floors = omit_floors(lang, table, settings.metrics);
    const graph::stats::Populations populations = graph::stats::level_populations(graph.nodes, floors);
    for (const auto& [key, value] : graph::stats::eval_stats(*registry, populations, budget)) {
      stats.insert_or_assign(key, graph::registry::truncate_metric(value));
    }
  }
  warn_stopped_by_iterations(lang, run.stopped_formulas);
  warn_stopped_by_memory(lang, run.stopped_formulas);
  run.unproductive_metrics = unproductive_metrics(settings, stats, graph.nodes, run.stopped_formulas);

  const size_t node_count = graph.nodes.size();
  const size_t edge_count = graph.edges.size();
  const ThresholdTiers tiers = threshold_tiers(settings);

  graph::LevelGraph files_graph =
      project_levels(std::move(files_level), LevelData{std::move(graph.nodes), std::move(graph.edges), std::move(cycles), std::move(stats)},
                     tiers, project_specs, lang, table, patches);
  const graph::LevelGraph* const files_level_graph = &files_graph;
  prune_roots(roots, std::span<const graph::LevelGraph* const>(&files_level_graph, 1));
  projection.end("nodes=" + std::to_string(node_count) + " edges=" + std::to_string(edge_count));

  run.graphs.emplace("files", std::move(files_graph));
  if (functions_on && !units.empty()) {
    run.graphs.emplace("functions", project_levels(std::move(functions_level), LevelData{std::move(units), {}, {}, {}},
                                                   tiers, project_specs, lang, table, patches));
  }
  run.principles = config::merge_principles(plugin_principles(lang, table, walk), settings.principles);
  auto prompt = language_prompt(prompt_override);
  if (!prompt.ok()) return std::move(prompt).error();
  run.prompt = std::move(*prompt);
  run.versions = plugin_versions(lang, table, input_dir, walk);
  run.roots = std::move(roots);
  return run;
}

}  // namespace cli::pipeline
