// Where `cargo metadata` may write a workspace's lock file. cargo writes
// `Cargo.lock` beside the manifest of the workspace's root whenever the
// workspace needs one, and follows a symbolic link that stands there: a tree
// whose `Cargo.lock` links elsewhere (even to nothing yet) would have cargo
// create or replace the file the link names, outside the tree. cargo may
// write `Cargo.lock` into the tree, never through it; so before cargo runs,
// every place it may write the lock file is looked at, and a `Cargo.lock`
// there that is a symbolic link or anything but a regular file stops the run
// before cargo starts.
//
// The places, for a manifest in the folder D: D itself (the root of its own
// workspace, or of none); when the manifest names its workspace's root
// (`package.workspace`), that folder; when it neither is a workspace's root
// nor names one, each folder above D that holds a `Cargo.toml`, where cargo
// looks for a workspace that has it as a member. The manifest is read as
// the survey reads every manifest (manifest_read.hpp), within its bounds;
// one that cannot be read or parsed counts as naming no root (cargo cannot
// read it either). Only `Cargo.lock` entries are looked at (without
// following them); nothing else is opened.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/error/error.hpp"

namespace plugins::rust::cargo {

// A place where cargo may write the workspace's lock file, and whether the
// manifest names it (`package.workspace`) or it is the manifest's own
// folder or a folder above it, which cargo looks in by itself.
struct LockFilePlace {
  std::filesystem::path path;
  bool named = false;
};

// The places cargo may write the lock file when it reads `manifest`, in the
// order above.
std::vector<LockFilePlace> lock_file_sites(const std::filesystem::path& manifest);

// Their paths alone.
std::vector<std::filesystem::path> lock_file_places(const std::filesystem::path& manifest);

// Whether cargo, looking for the workspace's root above a package, may take
// `manifest` for it: it has a key or table of `workspace`, or is past the
// survey's bounds, so that its keys are not known; not when nothing is
// there or it cannot be read or parsed (cargo cannot either).
bool may_be_workspace_root(const std::filesystem::path& manifest);

// Nothing when cargo may read `manifest`; else the error that names the
// first of its lock files that is a symbolic link ("cargo metadata is not
// run for M: the workspace's lock file L is a symbolic link, which cargo
// would write through") or that exists and is not a regular file ("… L is
// not a regular file"), or that says the manifest is past the survey's
// bounds, so that its workspace's root is not known ("cargo metadata is not
// run for M: its manifest holds more than 4 MiB, past which where cargo
// writes the workspace's lock file is not known").
std::optional<error::Error> lock_file_refusal(const std::filesystem::path& manifest);

}  // namespace plugins::rust::cargo
