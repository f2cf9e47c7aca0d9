// The artifact paths that a configuration file chose, judged before anything
// is written: each must lead, symbolic links followed, into the folder that
// holds that file or into the analysed tree (see
// cli/config/confined_paths.hpp). The path is judged as it would be written:
// its placeholders expanded, the page's "-diff" name against a baseline; the
// error quotes it as the file writes it.
#pragma once

#include <span>

#include "cli/pipeline/pipeline.hpp"
#include "cli/report/distinct_paths.hpp"
#include "platform/error/error.hpp"

namespace cli::report {

// The first artifact whose path comes from a configuration file (also the
// default `.vorlix` folder of the built-in defaults) and leads elsewhere is
// an error; a path typed on the command line, standard output and the null
// device are not judged.
error::Result<void> check_configured_artifacts(std::span<const ArtifactPath> artifacts,
                                               const pipeline::AnalysisResult& analysis);

}  // namespace cli::report
