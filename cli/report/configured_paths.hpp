// The artifact paths that a configuration file chose, judged before anything
// is written: each must lead, symbolic links followed, into the folder that
// holds that file or into the analysed tree (see
// cli/config/confined_paths.hpp). The path is judged as it would be written:
// its placeholders expanded, the page's "-diff" name against a baseline; the
// error quotes it as the file writes it.
//
// The analysed tree's own configuration (a file of the checkout that holds
// it, found or given with `--config`, and any discovered `vorlix.toml` or
// manifest table: config::PathSource::tree_rule) and the built-in defaults
// are held to more: such a path never leads into a git folder (git reads and
// runs what is there: hooks, `config`), and it may create a file or replace
// one that holds an artifact of the same kind written before
// (artifact_kinds.hpp), nothing else (a file of the user's: `.env`, an
// untracked script; a link; a folder; a device but the null device). A path
// typed on the command line and the user's own `--config` files (outside
// the checkout) keep the first rule alone.
#pragma once

#include <span>

#include "cli/config/confined_paths.hpp"
#include "cli/report/distinct_paths.hpp"
#include "platform/error/error.hpp"

namespace cli::report {

// The first artifact whose path comes from a configuration file (also the
// default `.vorlix` folder of the built-in defaults) and may not be written
// is an error; a path typed on the command line, standard output and the
// null device are not judged. Before the analysis the commit and the time
// of a snapshot about to be made are not known: with `names_final` false, a
// path whose template holds `{ts}` or `{git-hash…}` is judged by where it
// leads alone, and the file it would replace is judged once the names are
// known.
error::Result<void> check_configured_artifacts(std::span<const ArtifactPath> artifacts,
                                               const config::PathSources& sources, const config::PathRoots& roots,
                                               bool names_final);

}  // namespace cli::report
