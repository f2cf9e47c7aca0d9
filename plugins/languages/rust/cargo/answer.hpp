// What cargo answers, judged against the manifests of the tree as the run
// itself read them (survey.hpp, manifest_facts.hpp).
//
// cargo opens the manifests by their paths itself, following the links it
// meets: a second process that swaps a manifest of the tree for a link to
// another one while cargo runs, and back after, has cargo describe that
// other manifest's package (its name, version, targets, dependencies) at
// the tree's path, where nothing else tells it from the tree's own. So each
// package whose manifest lies in the tree by its path must be one a manifest
// of the tree, as the run read it, makes by cargo's rules:
//
// - its manifest is one the run read: before cargo ran, found by its path
//   in the tree, or by where the links of its folder lead inside it; else
//   (something else stood there then, or it lay past what that look reads)
//   read now, the same way, beneath the tree, no link out of it followed;
// - its name is that manifest's `package.name` (or `project.name`), its
//   version `package.version` ("0.0.0" when none is written; the
//   workspace's `[workspace.package]` version where it inherits one);
// - of a member, each library and binary target (the kinds the module walk
//   reads) is one the manifest names (`[lib]`, `[[bin]]`, by name and path,
//   or, without a path, where cargo looks for it) or one cargo finds by its
//   layout in the package's folder (src/lib.rs, src/main.rs, src/bin/N.rs,
//   src/bin/N/main.rs), unless `autolib` or `autobins` is off (as it is for
//   binaries in the 2015 edition once one `[[bin]]` is named); a library is
//   named after the package (a "-" made "_") unless `[lib]` names it, and
//   its kinds are those of `crate-type` (or "proc-macro", or "lib");
// - of a member, each dependency cargo resolved is one of its dependency
//   tables names (the key, or `package = "…"`, or the workspace's entry it
//   inherits);
// - where the analysed manifest is the workspace's root, each member is the
//   root's package, a folder its `members` name (a pattern matched name by
//   name, `**` spanning folders), or a folder a member's dependency path
//   leads to below the root, not under one of `exclude` (unless under a
//   member named without a pattern); where it is a package with no
//   workspace above it, that package is the only member.
//
// Names that agree with a manifest of the tree are the tree's, whatever
// cargo read. An answer that fails one is not taken: the error says which
// package and what of it, never the values cargo gave (they may be another
// file's). A member whose manifest leads outside the tree is no package of
// the tree's: it is marked for the module walk to leave out
// (CargoMetadata::outside_members), whatever its path leads to later. What
// cannot be told from the tree is left as cargo gives it: the packages
// whose manifests lie outside the tree (a registry's, a dependency's by
// `../`, one a link of the tree leads to), what a manifest above the tree
// (or one `package.workspace` names) lends, what is not compared
// (dependency versions and sources, features, package ids, the targets the
// walk never reads), and a manifest that changed in the tree itself, as a
// regular file, between the run's reading and cargo's.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/error/error.hpp"
#include "plugins/languages/rust/cargo/manifest_facts.hpp"
#include "plugins/languages/rust/metadata.hpp"

namespace plugins::rust::cargo {

// The manifests of the tree as the run read them before cargo ran.
struct ReadManifests {
  std::filesystem::path tree;       // as cargo is given it: absolute, lexically normal
  std::filesystem::path canonical;  // its canonical path, under which `facts` are kept
  std::filesystem::path manifest;   // the manifest cargo is given, absolute, lexically normal
  std::map<std::string, ManifestFacts> facts;  // by the path each was read by
  bool above = false;  // whether a folder above the tree holds a `Cargo.toml`
};

// Judges `answer` as above: the error that refuses it ("cargo metadata's
// answer for /t/Cargo.toml is not taken: it gives the package of
// /t/Cargo.toml another name than its manifest gives, as this run read it;
// …"), or nothing, with the members whose manifests lead
// outside the tree marked in `answer`.
std::optional<error::Error> judge_answer(CargoMetadata& answer, const ReadManifests& read);

}  // namespace plugins::rust::cargo
