// The workspace as cargo describes it: `cargo metadata --format-version 1`,
// run safely on a tree that is being analysed, and the parts of its JSON
// that vorlix reads (packages with their targets, the workspace members and
// the resolved dependency graph).
//
// The tree is read, not trusted. cargo starts from the root directory "/"
// with the tree's manifest named by `--manifest-path`, so neither the tree's
// `.cargo/config.toml` nor its `rust-toolchain.toml` can choose what runs;
// `RUSTC_WRAPPER` and `RUSTC_WORKSPACE_WRAPPER` are removed from its
// environment and `RUSTC` is set to the `rustc` found on the search path
// (removed when there is none); its cache of what rustc says is switched
// off (`CARGO_CACHE_RUSTC_INFO=0`), and cargo_run.hpp runs it with a target
// folder of its own. The cargo program itself is the caller's choice. Note
// that cargo still writes a `Cargo.lock` into a tree that has none.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/json/value.hpp"
#include "platform/process/process.hpp"

namespace plugins::rust {

struct CargoTarget {
  std::string name;
  std::vector<std::string> kinds;
  std::string src_path;
};

struct CargoPackage {
  std::string id;
  std::string name;
  std::string version;
  std::string manifest_path;
  std::vector<CargoTarget> targets;
};

struct CargoDep {
  std::string name;  // the name the dependent refers to it by; may be empty
  std::string pkg;
  // Whether every listed dependency kind is "dev"; none without `dep_kinds`.
  std::optional<bool> dev_only;
};

struct CargoNode {
  std::string id;
  bool deps_listed = false;  // the node has a `deps` array
  std::vector<CargoDep> deps;
};

struct CargoMetadata {
  std::vector<CargoPackage> packages;
  std::vector<std::string> workspace_members;
  std::optional<std::vector<CargoNode>> resolve;  // `resolve.nodes`
};

// Reads a decoded `cargo metadata` document. Fails with "packages array" or
// "workspace_members array" when either is missing; a package, target, node
// or dependency without its string fields is passed over.
error::Result<CargoMetadata> read_cargo_metadata(const jsonio::Value& doc);

// The command above for `manifest`, run by `program`, with `extra` options
// (such as "--offline") after the manifest.
process::Command cargo_metadata_command(std::string_view program, const std::filesystem::path& manifest,
                                        std::span<const std::string_view> extra);

// The program `CARGO` names, or "cargo".
std::string cargo_program();

// Whether what cargo said offline tells that its cache lacks what the
// workspace needs: a line of cargo's own that it searched a registry's index
// ("location searched: crates.io index"), that it would have made a request
// ("attempting to make an HTTP request, but --offline was specified"), or
// that it cannot check out a git repository offline ("… you are in the
// offline mode (--offline)"). cargo's reminder that it runs offline, which
// it adds to any failure to resolve, is not enough.
bool tells_of_a_cold_cache(std::string_view err);

// What cargo said on standard error, as the cause of an error: without the
// lines of source it quotes under a message (each numbered line of the file
// it failed to read, the gutter lines around it and the marks under it), so
// that no text of a file cargo read, which may lie outside the tree, reaches
// the output this way; the line that names the file, line and column stays.
// Line breaks and blanks at the end are dropped.
std::string cargo_said(std::string_view err);

}  // namespace plugins::rust
