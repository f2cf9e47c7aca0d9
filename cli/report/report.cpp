#include "cli/report/report.hpp"

#include "cli/check/codequality.hpp"
#include "cli/check/rule_docs.hpp"
#include "cli/check/sarif.hpp"
#include "cli/commands.hpp"
#include "cli/inputs/inputs.hpp"
#include "cli/report/artifacts.hpp"
#include "graph/snapshot_json.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/texts.hpp"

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

}  // namespace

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

}  // namespace report

error::Result<void> run_report(Report r) {
  if (r.prompt_id) return error::Error("--prompt is not yet available");
  if (r.index) return error::Error("--index is not supported; use --top N instead (--top 1 = the single worst module)");
  if (!report::scorecard_requested(r) && (r.focus || !r.focus_path.empty() || !r.severity.empty() || r.top)) {
    return error::Error(
        "--focus/--focus-path/--severity/--top apply only with --output.scorecard (for a fix-prompt use --prompt <ID>)");
  }

  auto analysis = inputs::resolve_input(r.analyze, {}, {});
  if (!analysis.ok()) return std::move(analysis).error();
  const graph::Snapshot& snapshot = analysis->snapshot;
  const config::OutputConfig& output = analysis->output;
  const report::ArtifactChoice chosen = report::choose_artifacts(r, output);
  if (chosen.scorecard) return error::Error("the scorecard report is not yet available");

  std::optional<graph::Snapshot> baseline;
  if (r.baseline) {
    auto loaded = inputs::load_snapshot(*r.baseline);
    if (!loaded.ok()) return std::move(loaded).error();
    baseline = std::move(*loaded);
  }

  const std::optional<std::string> hash =
      snapshot.git ? std::optional<std::string>(snapshot.git->commit) : std::nullopt;
  const auto expand = [&](const std::string& path_template) {
    return report::expand_output_path(path_template, snapshot.target, hash, snapshot.generated_at);
  };

  if (chosen.json) {
    const std::string path = expand(report::template_of(r.output_json_path, output.json, "json"));
    std::string text = report::render_snapshot_json(snapshot);
    text += '\n';
    if (auto written = report::write_artifact(path, text, "json"); !written.ok()) return written;
  }
  if (chosen.html) {
    // The page is the viewer's; until it exists it is passed over.
    api::log_info("⚠ html report not yet available");
  }
  if (chosen.sarif) {
    const std::string path = expand(report::template_of(r.output_sarif_path, output.sarif, "sarif"));
    const check::RuleSpecs specs = check::collect_rule_specs(snapshot.languages);
    const std::string text = check::sarif::build_log(analysis->violations, specs) + "\n";
    if (auto written = report::write_artifact(path, text, "sarif"); !written.ok()) return written;
  }
  if (chosen.codequality) {
    const std::string path = expand(report::template_of(r.output_codequality_path, output.codequality, "codequality"));
    const std::string text = check::codequality::render(analysis->violations) + "\n";
    if (auto written = report::write_artifact(path, text, "codequality"); !written.ok()) return written;
  }
  return {};
}

}  // namespace cli
