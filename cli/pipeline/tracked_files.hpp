// The files git tracks below the analysed folder, so that the walks of a
// run keep them whatever git's ignore rules say: git applies those rules
// to untracked files alone, and a file committed with `git add -f` is as
// much a part of the checkout as any other. The walks ask for them once,
// when one first meets an entry git's rules leave out (api::Tracked).
//
// Git runs as for the git facts (git_facts.hpp: the same guards, a minute
// at most, a timed step): `git ls-files -z` in the folder, which lists the
// index's paths below it, relative to it. It runs only where git works in
// a work tree for the folder (gitio::work_tree_of), the one whose rules the
// walks apply; elsewhere (a bare repository included) nothing runs and
// nothing is said. Where git cannot answer (it
// is missing, refuses the folder, fails or runs out of time), one warning
// gives git's reason, and git's rules leave out tracked files as well.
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
