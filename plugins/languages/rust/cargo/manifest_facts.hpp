// What a manifest of the tree says of the package it makes, its targets, its
// workspace and its dependencies, as the survey (survey.hpp) reads it before
// cargo runs: what cargo's answer about that manifest is judged by
// (answer.hpp). Only the keys that tell those are read (fact_keys), within
// the survey's budget of statements.
//
// Values of another type than cargo takes (a name that is no string) are
// kept as unknown: cargo would refuse them, so an answer that gives them a
// value was not made from this text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/key_paths.hpp"
#include "platform/toml/toml.hpp"

namespace plugins::rust::cargo {

// The tables of a manifest that list dependencies: at its top, in
// `[workspace]` and in each `[target.…]`.
inline constexpr std::string_view kDependencyTableNames[] = {"dependencies", "dev-dependencies", "dev_dependencies",
                                                             "build-dependencies", "build_dependencies"};

// A value of `[package]` that may be the workspace's (`version.workspace =
// true`).
struct Inheritable {
  std::optional<std::string> value;  // as written, when it is a string
  bool inherited = false;            // taken from the workspace's `[workspace.package]`
  bool operator==(const Inheritable&) const = default;
};

// A dependency as one of the dependency tables names it.
struct DependencyName {
  std::string key;
  std::optional<std::string> package;  // `package = "…"`: the package's own name
  bool inherited = false;              // `workspace = true`
  bool operator==(const DependencyName&) const = default;
};

// `[package]` (or `[project]`).
struct PackageFacts {
  std::optional<std::string> name;
  Inheritable version;  // none written: "0.0.0"
  bool version_written = false;
  Inheritable edition;  // none written: "2015"
  bool edition_written = false;
  std::optional<bool> autobins;
  std::optional<bool> autolib;
  bool names_workspace = false;  // `package.workspace`
  bool operator==(const PackageFacts&) const = default;
};

// `[lib]`.
struct LibFacts {
  std::optional<std::string> name;
  std::optional<std::string> path;
  std::vector<std::string> crate_types;  // `crate-type` (or `crate_type`)
  bool proc_macro = false;
  bool operator==(const LibFacts&) const = default;
};

// One `[[bin]]`.
struct BinFacts {
  std::optional<std::string> name;
  std::optional<std::string> path;
  bool operator==(const BinFacts&) const = default;
};

// `[workspace]`.
struct WorkspaceFacts {
  std::vector<std::string> members;
  std::vector<std::string> exclude;
  std::optional<std::string> version;  // `[workspace.package]`
  std::optional<std::string> edition;
  std::vector<DependencyName> dependencies;  // `[workspace.dependencies]`
  std::vector<std::string> dependency_paths;
  bool operator==(const WorkspaceFacts&) const = default;
};

struct ManifestFacts {
  using Package = PackageFacts;
  using Lib = LibFacts;
  using Bin = BinFacts;
  using Workspace = WorkspaceFacts;

  std::optional<Package> package;  // `[package]`, or the older `[project]`, when it has a key read
  std::optional<Lib> lib;
  std::vector<Bin> bins;
  std::optional<Workspace> workspace;
  // The dependencies of every dependency table, at the top and under each
  // `[target.…]`, in order.
  std::vector<DependencyName> dependencies;
  // The paths of those dependencies, and of `[patch]` and `[replace]`, as
  // written: the packages cargo may take for members of the workspace.
  std::vector<std::string> dependency_paths;
  // Whether a dependency's path is taken from a path base (`base = "…"`),
  // which cargo places.
  bool based_paths = false;

  bool operator==(const ManifestFacts&) const = default;
};

// The facts of `doc`, the statements of a manifest that lead to fact_keys
// (or the whole manifest); `workspace_key` tells whether the manifest has a
// `workspace` key at all (a `[workspace]` of no key read is a workspace's
// root all the same).
ManifestFacts manifest_facts(const toml::table& doc, bool workspace_key);

// The key paths manifest_facts reads.
std::span<const tomlio::KeyPath> fact_keys();

}  // namespace plugins::rust::cargo
