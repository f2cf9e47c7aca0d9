// The command that asks cargo for the workspace's description, run so that
// the analysed tree cannot choose what runs.
//
// cargo starts from the root directory "/" with the tree's manifest named by
// `--manifest-path`, so neither the tree's `.cargo/config.toml` nor its
// `rust-toolchain.toml` can choose what runs; `RUSTC_WRAPPER` and
// `RUSTC_WORKSPACE_WRAPPER` are removed from its environment and `RUSTC` is
// set to the `rustc` found on the search path (removed when there is none);
// its cache of what rustc says is switched off (`CARGO_CACHE_RUSTC_INFO=0`),
// and run.hpp runs it with a target folder of its own. The cargo program
// itself is the caller's choice.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/process/process.hpp"

namespace plugins::rust::cargo {

// `cargo metadata --format-version 1` for `manifest`, run by `program`, with
// `extra` options (such as "--offline") after the manifest.
process::Command cargo_metadata_command(std::string_view program, const std::filesystem::path& manifest,
                                        std::span<const std::string_view> extra);

// The program `CARGO` names, or "cargo".
std::string cargo_program();

}  // namespace plugins::rust::cargo
