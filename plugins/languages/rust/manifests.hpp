// The manifests `cargo metadata` will read, as far as they can be seen
// before it runs, and the refusal of one that would never end.
//
// cargo reads every manifest of the workspace and of the packages it
// depends on by path. One that is a named pipe holds cargo until its time
// limit; one that is a link to /dev/zero has it grow until its memory limit
// (cargo_run.hpp). Where such a manifest can be seen beforehand, cargo is not
// run and the error names it. The crawl starts from the analysed manifest
// and reads, with the bounded reader, the manifests that lie inside the
// analysed tree (a path that leads out of it, a link included, is looked at,
// never read); from each it takes:
//  - the workspace it names (`package.workspace`), or, for the first
//    manifest, when it neither names one nor is one, the nearest
//    `Cargo.toml` in a folder above it, where cargo looks for its workspace;
//  - the workspace's members (`workspace.members`, also a pattern with `*`,
//    `?` or `[…]` in its components, matched against the folders of the tree
//    as cargo matches them, less the folders of `workspace.exclude`) and
//    `workspace.default-members`;
//  - the path of every dependency of every table cargo reads one from:
//    `[dependencies]`, `[dev-dependencies]`, `[build-dependencies]` (with
//    their underscore spellings), the same under `[target.<cfg>]`,
//    `[workspace.dependencies]`, `[patch.<source>]` and `[replace]`.
// Each manifest is taken once, and the crawl stops after kMaxManifests
// manifests or kMaxListedEntries folder entries: past that, cargo's limits
// still hold. A manifest that is missing, or a folder, is cargo's to
// report, and so is one that does not parse.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/error/error.hpp"

namespace plugins::rust {

inline constexpr std::size_t kMaxManifests = 10'000;
inline constexpr std::size_t kMaxListedEntries = 100'000;

// The manifests cargo will read for `manifest`, in the order found, each
// once, starting with `manifest` itself; `tree` is the analysed folder
// (canonical). A path in it may lead to nothing.
std::vector<std::filesystem::path> manifests_cargo_reads(const std::filesystem::path& manifest,
                                                         const std::filesystem::path& tree);

// Nothing when cargo may read them all; else the error that names the first
// that exists and is neither a regular file nor a folder ("cargo metadata is
// not run for M: the manifest P, which cargo would read, is a named pipe,
// not a regular file").
std::optional<error::Error> manifest_refusal(const std::filesystem::path& manifest,
                                             const std::filesystem::path& tree);

}  // namespace plugins::rust
