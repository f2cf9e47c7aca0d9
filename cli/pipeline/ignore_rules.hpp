// What a project leaves out of a language's graph: the nodes whose path
// matches an ignore glob of `[ignore] paths`, and, with `dev_only_crates`,
// the external crates the workspace reaches only through development
// dependencies (found with `cargo metadata`). Every edge that touches a
// removed node goes with it. The other ignore switches act earlier, in the
// plugins' source walks.
//
// A node's path for the globs is its id without a leading "{root}" prefix
// and the slashes after it ("{target}/src/a.rs" is matched as "src/a.rs"),
// as plugins/languages/shared/ignored_files.hpp matches every path the
// globs are asked about; external nodes ("ext:name[@version]") are never
// glob-matched.
//
// `cargo metadata` runs on a tree that is being analysed, not trusted: it
// is started from the root directory "/", offline, with the tree's manifest
// named by `--manifest-path`, so that neither the tree's
// `.cargo/config.toml` nor its `rust-toolchain.toml` can choose what runs
// and nothing is downloaded; `RUSTC_WRAPPER` and `RUSTC_WORKSPACE_WRAPPER`
// are removed from its environment and `RUSTC` is set to the `rustc` found
// on the search path. It runs with a target folder of its own outside the
// tree and without its rustc-information cache, within a time, a memory
// and an output limit, and ends with all it started
// (plugins/languages/rust/cargo/cargo.hpp); it does not run when it would
// write the workspace's lock file through a symbolic link or onto anything
// but a regular file (plugins/languages/rust/cargo/lock_file.hpp), or when it may
// read a manifest that never ends (plugins/languages/rust/cargo/survey.hpp).
// What it says on failure is relayed without the source lines it quotes,
// and without the values it quotes unless it is about files of the tree
// alone (plugins/languages/rust/cargo/message.hpp); a run that a limit
// stopped, or that could not start for want of a temporary folder, fails
// with the error that says so (CargoRun::stopped). Its answer is judged as
// the graph's run judges it (plugins/languages/rust/cargo/answer.hpp): one
// about packages the tree's manifests, as the run read them, do not
// make is not taken, and the run fails with the error that says so.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "cli/config/model.hpp"
#include "platform/error/error.hpp"
#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/rust/cargo/cargo.hpp"
#include "plugins/languages/rust/metadata.hpp"

namespace cli::pipeline {

// Removes the ignored nodes and their edges, keeping the order of the rest;
// returns how many nodes went. With neither globs nor dev-only crates the
// graph is untouched and no process runs. On failure the graph is unchanged.
error::Result<std::size_t> apply_ignore_rules(api::FileGraph& graph, const config::IgnoreConfig& ignore,
                                              const std::filesystem::path& root);

// Runs `cargo metadata --format-version 1 --offline` for the manifest that
// governs `dir` (as a timed step named `label`), as described above: how it
// ended, or why it was not run. The warnings of the look at what cargo may
// read are logged when `warn` is set.
error::Result<plugins::rust::cargo::TreeCargoRun> run_cargo_metadata(std::string_view label, const std::filesystem::path& dir,
                                                              bool warn);

// The names of the packages of a `cargo metadata` document that no
// workspace member reaches through normal or build dependencies.
error::Result<std::set<std::string>> dev_only_crate_names(const plugins::rust::CargoMetadata& metadata);

}  // namespace cli::pipeline
