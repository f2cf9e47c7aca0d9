// Where the analysed folder lies in the git checkout that holds it. GitHub
// and GitLab read a finding's file (an annotation's `file=`, SARIF's `uri`,
// Code Quality's `path`) from the top of the repository, and so does a
// link to a file on the git host, so a gate run in a package's folder
// names its files from there: `packages/api/src/a.py`, not `src/a.py`,
// which names no file of the repository.
//
// The checkout is the one the walk reads (gitio::listing_work_tree): the
// work tree whose listing from its top holds the folder, where a `.git`
// file that names no git folder is passed over as git listing that tree
// passes it over. So the files a run reads, the files git tracks among
// them and the names its findings give them come from one checkout.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "graph/snapshot.hpp"

namespace cli::check {

// The analysed folder's path below the top of the git work tree that holds
// it (gitio::listing_work_tree: both taken as real paths, links resolved),
// written with "/" ("packages/api"), its bytes as they are. Empty at the
// top of the work tree, outside every work tree and for no tree.
std::string checkout_prefix(const std::filesystem::path& tree);

// The prefix by which an analysis names its files from the top: found from
// the analysed folder `tree`, or, for a snapshot read back (no tree), the
// one the snapshot recorded (GitInfo::prefix; empty where it records none,
// as a snapshot of an older build does not).
std::string checkout_prefix(const std::filesystem::path& tree, const graph::Snapshot& snapshot);

// `relative`, a path below the analysed folder, named from the top of the
// work tree: "{prefix}/{relative}"; `relative` itself for an empty prefix.
std::string from_checkout_top(std::string_view prefix, std::string_view relative);

// A violation's location as its fingerprint names it: a file of the
// analysed folder ("{target}/src/a.py") named from the top of the work
// tree as a run there names it ("{target}/packages/api/src/a.py"), so that
// the same-named files of two packages never share one. Any other location
// (none, another root's) and an empty prefix leave it as it is.
std::string location_from_top(std::string_view location, std::string_view prefix);

}  // namespace cli::check
