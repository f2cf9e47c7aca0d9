// The refusal, before cargo runs, of a manifest or lock file cargo may read
// that would never end.
//
// cargo reads the manifests of the workspace, of its members and of the
// packages they depend on by path, and the workspace's lock file. One that
// is a named pipe holds cargo until its time limit; one that is a link to
// /dev/zero has it grow until its memory limit (cargo_run.hpp). Which ones
// cargo reads cannot be told without reading them as cargo does, so none is
// read here: the analysed tree is walked, and every entry named `Cargo.toml`
// or `Cargo.lock` anywhere in it (ignored folders and `target` too: cargo
// reads no ignore file) is looked at, followed to its final target when it
// is a symbolic link. One that leads to anything but a regular file or a
// folder (a named pipe, a device, a socket) stops the run before cargo
// starts, with an error that names it; a folder, or a link that leads
// nowhere, is cargo's to report. The manifest cargo is given is looked at
// the same way, wherever it lies.
//
// The walk parses nothing and follows no link to a folder (a folder inside
// the tree is reached directly), enters each folder once, known by device
// and inode (a folder mounted inside itself is no loop), stats only the
// entries of those two names that are not plain files, and stops after
// kMaxWalkEntries entries or below kMaxWalkDepth folders: what it leaves
// unseen falls to cargo's limits.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/error/error.hpp"

namespace plugins::rust {

// Bounds far above real trees (the largest source trees hold a few hundred
// thousand entries, a few dozen folders deep) that keep the walk within a
// second or two whatever the tree holds.
inline constexpr std::size_t kMaxWalkEntries = 2'000'000;
inline constexpr std::size_t kMaxWalkDepth = 256;

// What the walk found: the refused entry, when there is one (of several, the
// first in byte order of their paths), and how much it looked at.
struct ManifestWalk {
  std::optional<std::filesystem::path> refused;
  std::optional<error::Error> why;  // what the refused entry is
  std::size_t entries = 0;          // folder entries looked at
  bool bounded = false;             // whether a bound stopped the walk
};

// Walks `tree` (and looks at `manifest`) as above, within the bounds given.
ManifestWalk walk_manifests(const std::filesystem::path& manifest, const std::filesystem::path& tree,
                            std::size_t max_entries = kMaxWalkEntries, std::size_t max_depth = kMaxWalkDepth);

// Nothing when no entry is refused; else the error that names it ("cargo
// metadata is not run for M: the manifest P, which cargo may read, is a
// named pipe, not a regular file"; "… the lock file P, which cargo may read,
// is …").
std::optional<error::Error> manifest_refusal(const std::filesystem::path& manifest,
                                             const std::filesystem::path& tree);

}  // namespace plugins::rust
