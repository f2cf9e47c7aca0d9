// What the environment says about the Rust toolchain: the version of the
// `rustc` on the search path and the named source roots of the toolchain
// and the package registry. Nothing here fails; what cannot be learnt is
// left out.
//
// `rustc` runs from the root directory "/", so a `rust-toolchain.toml` in
// the analysed tree cannot choose which compiler runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/process/process.hpp"
#include "plugin-api/plugin.hpp"

namespace plugins::rust {

// The `rustc` executable on PATH.
std::optional<std::filesystem::path> find_rustc();

error::Result<process::Output> run_rustc_version(std::string_view label);
error::Result<process::Output> run_rustc_print_sysroot(std::string_view label);

// The second word of `rustc --version` ("unknown" when there is none);
// nothing without a `rustc` or when it fails.
std::optional<std::string> rustc_version();

// The second word of a `rustc --version` output, or "unknown".
std::string version_word(std::string_view output);

// cargo's home: CARGO_HOME when set (and valid UTF-8), else HOME followed
// by "/.cargo" ("/.cargo" without HOME).
std::string cargo_home();

// ("registry", …), ("cargo", …), ("rust-src", …), ("rustup", …), as far as
// present.
std::vector<api::NamedRoot> toolchain_roots();

}  // namespace plugins::rust
