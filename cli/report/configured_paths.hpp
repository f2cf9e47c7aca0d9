// The artifact paths of a run, each resolved once (artifacts.hpp:
// ArtifactTarget) and judged before anything is written. A path that a
// configuration file chose must lead, symbolic links followed, into the
// folder that holds that file or into the analysed tree (see
// cli/config/confined_paths.hpp). The path is judged as it would be
// written: its placeholders expanded, the page's "-diff" name against a
// baseline; the error quotes it as the file writes it.
//
// The analysed tree's own configuration (a file of the checkout that holds
// it, found or given with `--config`, and any discovered `vorlix.toml` or
// manifest table: config::PathSource::tree_rule) and the built-in defaults
// are held to more: such a path never leads into a git folder (git reads and
// runs what is there: hooks, `config`; git_folder.hpp: one a `.git` entry
// names, or one known by what it holds), and it may create a file or replace
// one that holds an artifact of the same kind written before
// (artifact_kinds.hpp), nothing else (a file of the user's: `.env`, an
// untracked script; a link; a folder; a device but the null device). A path
// typed on the command line and the user's own `--config` files (outside
// the checkout) keep the first rule alone.
//
// Every path, whoever chose it, must be one the system takes: no name
// longer than the file system of its folder takes, no path longer than
// PATH_MAX.
#pragma once

#include <span>
#include <vector>

#include "cli/config/confined_paths.hpp"
#include "cli/report/artifacts.hpp"
#include "cli/report/distinct_paths.hpp"
#include "platform/error/error.hpp"

namespace cli::report {

// Resolves each artifact's path once and judges that resolution by every
// rule: the first artifact whose path comes from a configuration file (also
// the default `.vorlix` folder of the built-in defaults) and may not be
// written is an error ("configuration error: …"), as are a name or a path
// the system cannot take and two artifacts bound for one file
// (distinct_paths.hpp); a path typed on the command line, standard output
// and the null device are judged by the last two alone. Before the analysis
// the commit and the time of a snapshot about to be made are not known:
// with `names_final` false, a path whose template holds `{ts}` or
// `{git-hash…}` is judged by where it leads and by its length alone (those
// placeholders make names of a fixed length), and the file it would replace
// is judged once the names are known. The targets, in the order of
// `artifacts`, are what the artifacts are written through.
error::Result<std::vector<ArtifactTarget>> place_artifacts(std::span<const ArtifactPath> artifacts,
                                                           const config::PathSources& sources,
                                                           const config::PathRoots& roots, bool names_final);

}  // namespace cli::report
