#include "cli/report/report.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "cli/check/checkout_prefix.hpp"
#include "cli/check/codequality.hpp"
#include "cli/check/focus.hpp"
#include "cli/check/rule_docs.hpp"
#include "cli/check/sarif.hpp"
#include "cli/commands.hpp"
#include "cli/inputs/inputs.hpp"
#include "cli/recommend/model.hpp"
#include "cli/recommend/prompt.hpp"
#include "cli/recommend/scorecard.hpp"
#include "cli/report/analysed.hpp"
#include "cli/report/artifacts.hpp"
#include "cli/report/configured_paths.hpp"
#include "cli/report/distinct_paths.hpp"
#include "graph/snapshot_json.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/texts.hpp"
#include "viewer/render.hpp"

namespace cli {

namespace report {

namespace {

bool enabled(const config::OutputArtifact& artifact) {
  return artifact.enabled ? *artifact.enabled : artifact.path.has_value();
}

bool requested(bool flag, const std::optional<std::string>& path, const config::OutputArtifact& artifact) {
  return flag || path.has_value() || enabled(artifact);
}

bool scorecard_requested(const Report& r) { return r.output_scorecard || r.output_scorecard_path.has_value(); }

// The template of an artifact: the command line's, else the configuration's.
std::string template_of(const std::optional<std::string>& given, const config::OutputArtifact& artifact,
                        std::string_view kind) {
  if (given) return *given;
  if (artifact.path) return *artifact.path;
  // The embedded defaults give every artifact a path.
  api::embedded_fault("cli/config/defaults.toml [output." + std::string(kind) + "] path", "missing");
}

// The filter of the `--focus-path` values, read against what was analysed
// as `check` reads them. A value that names nothing is told in every output
// mode, `quiet` too: a shorter list must not pass for the whole one.
check::FocusFilter focus_filter(const Report& r, const graph::Snapshot& snapshot) {
  std::optional<std::filesystem::path> tree;
  if (!inputs::reads_as_snapshot(r.analyze.input)) tree = r.analyze.input;
  check::FocusPaths paths = check::read_focus_paths(r.focus_path, snapshot, tree, check::current_directory());
  for (const std::string& warning : check::focus_path_warnings(paths, "it selects no module", "it selects no module")) {
    api::log_error(warning);
  }
  return std::move(paths.filter);
}

recommend::ScorecardOptions scorecard_options(const Report& r, const graph::Snapshot& snapshot) {
  return {r.focus, r.language, focus_filter(r, snapshot), r.severity, r.top};
}

// Fix-prompt mode: the prompt for one principle or metric on standard
// output, nothing else written.
error::Result<void> print_fix_prompt(const Report& r) {
  auto analysis = inputs::resolve_input(r.analyze, {}, {});
  if (!analysis.ok()) return std::move(analysis).error();
  const graph::Snapshot& snapshot = analysis->snapshot;
  const std::string& id = *r.prompt_id;
  auto chosen = recommend::pick_snapshot_language(snapshot, r.language, id);
  if (!chosen.ok()) return std::move(chosen).error();
  const auto files = chosen->snapshot->graphs.find("files");
  if (files == chosen->snapshot->graphs.end()) {
    return error::Error("snapshot has no `files` level to build a prompt from");
  }
  const graph::LevelGraph& level = files->second;
  auto focus = recommend::resolve_focus_id(level, chosen->snapshot->principles, id);
  if (!focus.ok()) return std::move(focus).error();
  std::vector<api::Principle> metric;
  std::span<const api::Principle> principles = chosen->snapshot->principles;
  if (focus->is_metric()) {
    metric.push_back(recommend::metric_principle(level, principles, focus->id));
    principles = metric;
  }
  const check::FocusFilter filter = focus_filter(r, snapshot);
  auto prompt = recommend::render_fix_prompt(level, principles, chosen->snapshot->prompt,
                                             focus->is_metric() ? focus->id : id, chosen->id, r.top, filter);
  if (!prompt.ok()) return std::move(prompt).error();
  return write_artifact("stdout", *prompt, "prompt");
}

}  // namespace

std::string diff_page_path(std::string_view path) {
  if (path == "stdout" || path == "-") return std::string(path);
  if (path.ends_with(".html")) return std::string(path.substr(0, path.size() - 5)) + "-diff.html";
  return std::string(path) + "-diff";
}

std::string render_snapshot_json(const graph::Snapshot& snapshot) {
  return graph::write_snapshot(snapshot, jsonio::Style::Pretty);
}

ArtifactChoice choose_artifacts(const Report& r, const config::OutputConfig& output) {
  ArtifactChoice c;
  const bool json = requested(r.output_json, r.output_json_path, output.json);
  const bool html = requested(r.output_html, r.output_html_path, output.html);
  c.sarif = requested(r.output_sarif, r.output_sarif_path, output.sarif);
  c.codequality = requested(r.output_codequality, r.output_codequality_path, output.codequality);
  c.scorecard = scorecard_requested(r);
  const bool none = !(html || c.sarif || c.codequality || c.scorecard);
  c.json = json || none;
  c.html = html || (none && !json);
  return c;
}

Naming naming_of(const graph::Snapshot& snapshot) {
  return Naming{snapshot.target, snapshot.git ? std::optional<std::string>(snapshot.git->commit) : std::nullopt,
                snapshot.generated_at};
}

ArtifactPlan artifact_paths(const Report& r, const config::OutputConfig& output, const ArtifactChoice& chosen,
                             const Naming& naming) {
  const auto expand = [&](const std::string& path_template) {
    return expand_output_path(path_template, naming.project_dir, naming.git_hash, naming.generated_at);
  };
  ArtifactPlan paths;
  // One artifact's path: its template (the command line's, else the
  // configuration's), expanded, then `place`d.
  const auto plan = [&](std::string_view kind, const std::optional<std::string>& given,
                        const config::OutputArtifact& configured, std::string& path, auto place) {
    const std::string written = template_of(given, configured, kind);
    path = place(expand(written));
    paths.all.push_back({kind, path, given.has_value(), written});
  };
  const auto as_is = [](std::string path) { return path; };
  if (chosen.json) plan("json", r.output_json_path, output.json, paths.json, as_is);
  if (chosen.html) {
    // Against a baseline the page is the diff page; one dropped to the null
    // device is dropped there too.
    plan("html", r.output_html_path, output.html, paths.html, [&](std::string path) {
      return r.baseline && !is_null_device(path) ? diff_page_path(path) : path;
    });
  }
  if (chosen.sarif) plan("sarif", r.output_sarif_path, output.sarif, paths.sarif, as_is);
  if (chosen.codequality) plan("codequality", r.output_codequality_path, output.codequality, paths.codequality, as_is);
  if (chosen.scorecard) plan("scorecard", r.output_scorecard_path, output.scorecard, paths.scorecard, as_is);
  return paths;
}

}  // namespace report

error::Result<void> run_report(Report r) {
  if (r.prompt_id) return report::print_fix_prompt(r);
  if (r.index) return error::Error("--index is not supported; use --top N instead (--top 1 = the single worst module)");
  if (!report::scorecard_requested(r) && (r.focus || !r.focus_path.empty() || !r.severity.empty() || r.top)) {
    return error::Error(
        "--focus/--focus-path/--severity/--top apply only with --output.scorecard (for a fix-prompt use --prompt <ID>)");
  }

  // The paths are judged as soon as the configuration is loaded, before
  // anything is walked: with the snapshot's naming values where it is read
  // back, else with those known by then (a commit typed on the command line
  // is known; the time's text has a fixed length).
  const inputs::ConfigCheck judge_paths = [&](const inputs::LoadedConfig& loaded) -> error::Result<void> {
    const report::ArtifactChoice chosen = report::choose_artifacts(r, loaded.config.output);
    const report::Naming naming =
        loaded.snapshot ? report::naming_of(*loaded.snapshot)
                        : report::Naming{std::string(loaded.target), r.analyze.git_commit, datetime::now_utc()};
    const report::ArtifactPlan paths = report::artifact_paths(r, loaded.config.output, chosen, naming);
    auto placed =
        report::place_artifacts(paths.all, loaded.path_sources, loaded.path_roots, loaded.snapshot != nullptr);
    if (!placed.ok()) return std::move(placed).error();
    return {};
  };
  auto analysis = inputs::resolve_input(r.analyze, {}, {}, judge_paths);
  if (!analysis.ok()) return std::move(analysis).error();
  const graph::Snapshot& snapshot = analysis->snapshot;
  if (!inputs::reads_as_snapshot(r.analyze.input)) api::log_info(report::analysed_line(snapshot, analysis->unread, analysis->test_files));
  const config::OutputConfig& output = analysis->output;
  const report::ArtifactChoice chosen = report::choose_artifacts(r, output);

  // Every path is known before anything is read or written, and resolved
  // once: a path from a configuration file must stay where it may, no two
  // artifacts may be bound for one file, and each is written where it was
  // judged to lead.
  const report::ArtifactPlan paths = report::artifact_paths(r, output, chosen, report::naming_of(snapshot));
  auto placed = report::place_artifacts(paths.all, analysis->path_sources, analysis->path_roots, true);
  if (!placed.ok()) return std::move(placed).error();
  const std::vector<report::ArtifactTarget>& targets = *placed;
  const auto target = [&](std::string_view kind) -> const report::ArtifactTarget& {
    return *std::find_if(targets.begin(), targets.end(), [&](const auto& t) { return t.kind == kind; });
  };
  std::optional<graph::Snapshot> baseline;
  if (r.baseline) {
    auto loaded = inputs::load_snapshot(*r.baseline);
    if (!loaded.ok()) return std::move(loaded).error();
    baseline = std::move(*loaded);
  }

  if (chosen.json) {
    const report::TextSource text = [&](const auto& put) {
      graph::write_snapshot(snapshot, jsonio::Style::Pretty, put);
      put("\n");
    };
    if (auto written = report::write_artifact(target("json"), text); !written.ok()) return written;
  }
  // SARIF and Code Quality name each file from the top of the git work tree
  // that holds the analysed folder, where code-scanning pages look it up
  // (for a snapshot read back, from where it recorded it stood), and so do
  // the page's links, from the place the snapshot records; a place that
  // none of them uses is said once.
  std::string checkout_prefix;
  if (chosen.sarif || chosen.codequality || chosen.html) {
    check::CheckoutPlace place = check::checkout_place(analysis->path_roots.tree, snapshot);
    if (place.refused) api::log_info(*place.refused);
    checkout_prefix = std::move(place.prefix);
  }
  if (chosen.html) {
    // The page refuses what the program refuses: the reference it names a
    // side's files at, and the baseline's place as its own.
    if (auto reference = check::refused_reference(snapshot, "the snapshot")) api::log_info(*reference);
    if (baseline) {
      if (auto refused = check::used_place(*baseline, "the baseline").refused) api::log_info(*refused);
      if (auto reference = check::refused_reference(*baseline, "the baseline")) api::log_info(*reference);
    }
    const report::TextSource page = [&](const auto& put) {
      viewer::render(baseline ? &*baseline : nullptr, &snapshot, put);
    };
    if (auto written = report::write_artifact(target("html"), page); !written.ok()) return written;
  }
  if (chosen.sarif) {
    const check::RuleSpecs specs = check::collect_rule_specs(snapshot.languages);
    const report::TextSource text = [&](const auto& put) {
      check::sarif::write_log(analysis->violations, specs, analysis->path_roots.tree, checkout_prefix, put);
      put("\n");
    };
    if (auto written = report::write_artifact(target("sarif"), text); !written.ok()) return written;
  }
  if (chosen.codequality) {
    const report::TextSource text = [&](const auto& put) {
      check::codequality::write_report(analysis->violations, checkout_prefix, analysis->path_roots.tree, put);
      put("\n");
    };
    if (auto written = report::write_artifact(target("codequality"), text); !written.ok()) return written;
  }
  if (chosen.scorecard) {
    return recommend::build_recommendations(snapshot, report::scorecard_options(r, snapshot), target("scorecard"));
  }
  return {};
}

}  // namespace cli
