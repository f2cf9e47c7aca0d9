// The files git tracks below the analysed folder (or in a repository of
// its own below it, asked of that repository), so that the walks of a
// run keep them whatever git's ignore rules say: git applies those rules
// to untracked files alone, and a file committed with `git add -f` is as
// much a part of the checkout as any other. The walks ask for them once,
// when one first meets an entry git's rules leave out (api::Tracked).
//
// Git runs as for the git facts (git_facts.hpp: the same guards, a minute
// at most, a timed step): `git ls-files -z` at the top of the work tree the
// walks read (gitio::listing_work_tree), for the folder's path below it,
// which lists the index's paths below the folder. So git is asked where it
// answers for that work tree: a `.git` file of garbage between the top and
// the folder, which git listing the work tree passes over as the walks do,
// makes git give up when run below it. Outside every work tree (a bare
// repository included) nothing runs and nothing is said. Where git cannot
// answer (it is missing, refuses the folder, fails or runs out of time),
// one warning gives git's reason, and git's rules leave out tracked files
// as well.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "cli/pipeline/git_facts.hpp"
#include "plugin-api/walk_context.hpp"

namespace cli::pipeline {

// The files git tracks below `dir`, or none (see above).
std::optional<api::TrackedFiles> tracked_files(const std::filesystem::path& dir,
                                               std::chrono::milliseconds time_limit = kGitTimeLimit);

}  // namespace cli::pipeline
