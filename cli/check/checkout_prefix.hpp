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
//
// A snapshot records the place (GitInfo::prefix), and a snapshot read back
// is input like any other: a place that is no plain path below the top
// (plain_prefix) would name a file outside the folder, or outside the
// repository ("../../other/blob/main"); it is not used, and the run says
// so once. The report page keeps the same rule (`plainPrefix`,
// viewer/assets/source-links.js).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "graph/snapshot.hpp"

namespace cli::check {

// The analysed folder's path below the top of the git work tree that holds
// it (gitio::listing_work_tree: both taken as real paths, links resolved),
// written with "/" ("packages/api"), its bytes as they are. Empty at the
// top of the work tree, outside every work tree and for no tree.
std::string checkout_prefix(const std::filesystem::path& tree);

// Whether `prefix` (bytes) is a plain relative path below the top of a
// checkout: not absolute, no segment empty, "." or "..", whether a
// backslash is read as a separator (as tools on Windows read one) or not,
// and no control character (C0, DEL, C1). The top itself, "", is plain.
bool plain_prefix(std::string_view prefix);

// How a snapshot records a prefix whose bytes are no UTF-8
// (GitInfo::prefix_bytes): each byte outside printable ASCII, and "%", as
// "%" and two upper-case hex digits ("%FF%FE-bad"); the rest as it is.
std::string prefix_record(std::string_view bytes);

// The bytes such a record stands for; none when it is not one (a byte
// outside printable ASCII, a "%" without two hex digits after it).
std::optional<std::string> prefix_from_record(std::string_view record);

// The place a snapshot records, as bytes: its `prefix_bytes` decoded where
// it has them, else its `prefix`. Empty where it records none (no git
// facts, the top, an older build's snapshot); none where the record is
// not one (prefix_from_record).
std::optional<std::string> recorded_prefix(const graph::Snapshot& snapshot);

// The place a snapshot records, as it is used: `prefix` the recorded
// place where it is a plain path below the top (empty where none is
// recorded), else empty, with the warning that it is not used, naming it
// and `whose` record it is ("the snapshot", "the baseline"): not a plain
// path below the top, or a record that is not one. A run says it once
// wherever it uses the place (the formats of `check` and `report`, the
// report page, the judging of a baseline as the folder's past).
struct UsedPlace {
  std::string prefix;
  std::optional<std::string> refused;
};
UsedPlace used_place(const graph::Snapshot& snapshot, std::string_view whose);

// The warning that the reference the report page names a snapshot's files
// at on their git host, its commit, else its branch, is no name git gives
// one (not a plain path: "..", "." or an empty segment, a control), so
// that the page links none of its files there; none where it is one, or
// the snapshot records no git facts. `whose` as for used_place.
std::optional<std::string> refused_reference(const graph::Snapshot& snapshot, std::string_view whose);

// The place by which an analysis names its files from the top.
struct CheckoutPlace {
  // Found from the analysed folder `tree`, or, for a snapshot read back
  // (no tree), the one it recorded. Empty at the top, where none is known,
  // and where the one found or recorded is refused.
  std::string prefix;
  // The warning that a place found or recorded is not used, naming it
  // (shown_bytes, its ends where it is long): not a plain path below the
  // top, or a record that is not one. The files are then named from the
  // analysed folder, as where no place is recorded.
  std::optional<std::string> refused;
};
CheckoutPlace checkout_place(const std::filesystem::path& tree, const graph::Snapshot& snapshot);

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
