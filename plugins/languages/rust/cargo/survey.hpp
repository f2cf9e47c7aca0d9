// What cargo may read, looked at before cargo runs: the refusal of a
// manifest or lock file that would never end, and what decides whether
// cargo's words may be shown.
//
// cargo reads the manifests of the workspace, of its members and of the
// packages they depend on by path, the workspace's lock file, and, looking
// for the workspace's root, the `Cargo.toml` of each folder above the
// manifest. One that is a named pipe holds cargo until its time limit; one
// that is a link to /dev/zero has it grow until its memory limit
// (run.hpp); one that leads to /dev/stdout, to /proc/self/fd/N or to
// /proc/kmsg passes as a regular file here and blocks cargo, which holds
// the lock on its package cache meanwhile. Which ones cargo reads cannot be
// told without reading them as cargo does, so the survey looks wider:
//
// - every entry named `Cargo.toml` or `Cargo.lock` anywhere in the analysed
//   tree (ignored folders and `target` too: cargo reads no ignore file),
//   followed to its final target when it is a symbolic link;
// - the manifest cargo is given, wherever it lies;
// - the `Cargo.toml` of every folder above the tree;
// - the manifest behind each path the tree's manifests name, one level deep
//   (a dependency's `path` in any dependency table, `[patch]`, `[replace]`,
//   `package.workspace`, the members of `[workspace]` that are no pattern).
//
// One that leads to what may never end stops the run before cargo starts,
// with an error that names it (reach.hpp); a folder, or a link that leads
// nowhere, is cargo's to report. (Places under /dev within the analysed
// tree itself, a tree in /dev/shm, are judged by their file system alone.)
//
// The walk follows no link to a folder (a folder inside the tree is reached
// directly), enters each folder once, known by device and inode, and looks
// at most at `entries` entries and `depth` folders deep (SurveyBounds): what
// it leaves unseen falls to cargo's limits, with a warning. Links are
// followed name by name within one budget for the whole survey
// (`link_steps` names, reach.hpp): a tree whose links take more is refused,
// naming the entry where the budget ran out. The tree's manifests (its
// regular `Cargo.toml` files, and those its links lead to inside it) are
// read within `manifest_bytes` in all, each opened beneath the tree and
// read from that descriptor, so that one swapped meanwhile for a link out
// of the tree is not read (manifest_read.hpp); what each says of its package
// is kept, for the judgement of cargo's answer (answer.hpp). A folder the
// walk cannot list is named in a warning: a manifest in it is not looked
// at.
//
// The paths the tree's member patterns reach, links followed, are counted
// as cargo's expansion would look at them (member_paths.hpp), within
// `member_paths` for the whole survey: past it the run is refused, naming
// the pattern where the count ran out.
//
// cargo quotes the values of the manifests it reads. Its words may be shown
// only when none can come from a file outside the tree, which the survey
// tells from what the tree holds (outside.hpp), not from what cargo says.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "plugins/languages/rust/cargo/manifest_facts.hpp"

namespace plugins::rust::cargo {

// Bounds far above real trees (the largest source trees hold a few hundred
// thousand entries, a few dozen folders deep, a few thousand manifests of a
// few KiB, of which a few hundred bytes may name a path, and links of a few
// names). At them, the survey costs about half a second for 64 MiB of
// manifests, read and lexed, or for 8 MiB of statements parsed, and about
// two seconds for a million names followed (measured on manifests made to
// reach each bound).
//
// The largest real workspaces have a few hundred members, a few thousand at
// most, and a member pattern lists the folder that holds them; 32,768
// paths are ten times that, and more members than cargo takes within its
// time limit (a synthetic workspace of 5,000 members takes it 26 s; 2^14
// paths to one manifest, 20 s), while counting as many takes well under a
// second (32,766 paths through fifteen folders of links: 0.35 s).
struct SurveyBounds {
  std::size_t entries = 2'000'000;
  std::size_t depth = 256;
  std::size_t link_steps = 1'000'000;
  std::size_t manifest_bytes = std::size_t{64} << 20;
  // Of those, the statements that may name a path (manifest_read.hpp).
  std::size_t key_bytes = std::size_t{8} << 20;
  // The paths the tree's member patterns reach (member_paths.hpp).
  std::size_t member_paths = 32'768;
};

// What the survey found.
struct ManifestSurvey {
  // The error that stops the run, naming what cargo may read that would
  // never end (of several, the first in byte order of their paths), the
  // entry where the budget of link steps ran out, or the member pattern
  // where the bound of its paths was passed.
  std::optional<error::Error> refusal;
  // Why cargo's words may hold values of a file outside the tree (the first
  // reason found), or nothing.
  std::optional<std::string> outside;
  // Folders that could not be listed, in byte order, each with the reason.
  std::vector<std::pair<std::filesystem::path, std::string>> unlisted;
  std::size_t entries = 0;   // folder entries looked at
  bool bounded = false;      // whether a bound of entries or depth stopped the walk
  std::size_t manifests = 0; // manifests parsed
  // What each manifest of the tree the survey read says (manifest_facts.hpp),
  // by the path it was read by: the tree's canonical path and the names
  // below it, the last one `Cargo.toml`.
  std::map<std::string, ManifestFacts> facts;
  bool above = false;  // whether a folder above the tree holds a `Cargo.toml`
};

// Surveys `tree` (an absolute, canonical folder) for a run of cargo on
// `manifest`, as above.
ManifestSurvey survey_manifests(const std::filesystem::path& manifest, const std::filesystem::path& tree,
                                const SurveyBounds& bounds = {});

// The warnings of a survey, one line each: "⚠ rust: the folder F cannot be
// listed (Permission denied): a manifest or lock file of cargo's in it is
// not looked at before cargo runs" ("the folders F (Permission denied) and
// N more cannot be listed: … in them …" when there are more), and "⚠ rust:
// the tree holds more than 2000000 entries
// (or folders more than 256 deep): those past them are not looked at before
// cargo runs".
std::vector<std::string> survey_warnings(const ManifestSurvey& survey, const SurveyBounds& bounds = {});

}  // namespace plugins::rust::cargo
