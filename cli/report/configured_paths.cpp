#include "cli/report/configured_paths.hpp"

#include "cli/report/artifacts.hpp"

namespace cli::report {

error::Result<void> check_configured_artifacts(const Report& r, const ArtifactChoice& chosen,
                                               const pipeline::AnalysisResult& analysis) {
  const graph::Snapshot& snapshot = analysis.snapshot;
  const config::OutputConfig& output = analysis.output;
  const std::optional<std::string> hash =
      snapshot.git ? std::optional<std::string>(snapshot.git->commit) : std::nullopt;
  const struct {
    std::string_view format;
    bool written;
    const std::optional<std::string>& given;  // the command line's path
    const config::OutputArtifact& artifact;
  } artifacts[] = {
      {"json", chosen.json, r.output_json_path, output.json},
      {"html", chosen.html, r.output_html_path, output.html},
      {"sarif", chosen.sarif, r.output_sarif_path, output.sarif},
      {"codequality", chosen.codequality, r.output_codequality_path, output.codequality},
      {"scorecard", chosen.scorecard, r.output_scorecard_path, output.scorecard},
  };
  for (const auto& a : artifacts) {
    if (!a.written || a.given || !a.artifact.path) continue;
    const auto source = analysis.path_sources.output.find(std::string(a.format));
    if (source == analysis.path_sources.output.end()) continue;
    std::string path = expand_output_path(*a.artifact.path, snapshot.target, hash, snapshot.generated_at);
    if (path == "stdout" || path == "-" || is_null_device(path)) continue;
    if (a.format == "html" && r.baseline) path = diff_page_path(path);
    auto confined =
        config::check_configured_path(path, analysis.path_roots, config::output_path_key(a.format, source->second));
    if (!confined.ok()) return std::move(confined).error().context("configuration error");
  }
  return {};
}

}  // namespace cli::report
