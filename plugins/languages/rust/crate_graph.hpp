// The first step of a Rust analysis: `cargo metadata --offline` for the
// workspace at `root` (run by `$CARGO`, "cargo" when unset) and one crate
// node per package of its answer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "plugins/languages/rust/metadata.hpp"
#include "plugins/languages/rust/graph.hpp"

namespace plugins::rust {

// Runs cargo for `root`/Cargo.toml and appends the crate nodes to `graph`;
// the error of cargo_metadata_error when cargo fails, with what cargo said
// less the source lines it quotes, and less the values it quotes unless it
// is about files of the tree alone (cargo/message.hpp). cargo runs with a
// target folder of its own, within a time and a memory limit
// (cargo/run.hpp): a run that a limit stopped, or that found no temporary
// folder for its target folder, fails with the error that says so, without
// the advice on cargo's cache. cargo does not run at all when `root` holds
// no `Cargo.toml` ("… the analysed folder R holds no Cargo.toml; …"), when
// it would write the workspace's lock file through a symbolic link or onto
// anything but a regular file (cargo/lock_file.hpp), or when it may read a
// manifest that never ends (cargo/survey.hpp): the error names it. An
// answer that does not agree with the tree's manifests as the run read them
// (a package, a version, a target, a dependency or a member they do not
// give: cargo/answer.hpp) is not taken: the error says which package and
// what of it.
error::Result<CargoMetadata> cargo_metadata_offline(const std::filesystem::path& root, RustGraph& graph);

// The error of a failed run: with `warm` (a command that warms cargo's
// cache), the advice to run it, then cargo's own error text.
error::Error cargo_metadata_error(std::string_view manifest, std::string_view cause,
                                  const std::optional<std::string>& warm);

// The command that warms cargo's cache for `manifest`, run by `program` as
// vorlix runs it, but online (a line of the shell: from "/", without the
// wrappers of the environment, cargo.hpp), with " >/dev/null".
std::string cargo_warming_command(std::string_view program, const std::filesystem::path& manifest);

// One crate node per package, in package order; a package outside the
// workspace members is external.
void crate_graph(const CargoMetadata& metadata, RustGraph& graph);

}  // namespace plugins::rust
