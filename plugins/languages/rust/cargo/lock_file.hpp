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

// The lock files cargo may write when it reads `manifest`, in the order
// above.
std::vector<std::filesystem::path> lock_file_places(const std::filesystem::path& manifest);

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
