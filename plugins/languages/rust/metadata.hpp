// The workspace as cargo describes it (`cargo metadata --format-version 1`,
// run by cargo/cargo.hpp): the parts of its JSON that vorlix reads, packages
// with their targets, the workspace members and the resolved dependency
// graph.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/json/value.hpp"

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
  // Members whose manifests the check of cargo's answer found leading
  // outside the analysed tree (cargo/answer.hpp): the module walk leaves
  // them out, wherever their paths lead when it looks.
  std::set<std::string> outside_members;
};

// Reads a decoded `cargo metadata` document. Fails with "packages array" or
// "workspace_members array" when either is missing; a package, target, node
// or dependency without its string fields is passed over.
error::Result<CargoMetadata> read_cargo_metadata(const jsonio::Value& doc);

}  // namespace plugins::rust
