#include "cli/report/configured_paths.hpp"

#include "cli/report/artifacts.hpp"

namespace cli::report {

error::Result<void> check_configured_artifacts(std::span<const ArtifactPath> artifacts,
                                               const pipeline::AnalysisResult& analysis) {
  for (const ArtifactPath& a : artifacts) {
    if (a.typed || a.path == "stdout" || a.path == "-" || is_null_device(a.path)) continue;
    const auto source = analysis.path_sources.output.find(std::string(a.kind));
    if (source == analysis.path_sources.output.end()) continue;
    auto confined =
        config::check_configured_path(a.path, a.written.empty() ? a.path : a.written, analysis.path_roots,
                                      config::output_path_key(a.kind, source->second));
    if (!confined.ok()) return std::move(confined).error().context("configuration error");
  }
  return {};
}

}  // namespace cli::report
