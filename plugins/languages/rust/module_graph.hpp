// The module tree of a Rust workspace and its use paths.
//
// Every target of every workspace package whose kind is supported is walked
// from its root source file through its `mod` items, the way the compiler
// finds its files: `#[path = "…"]`, then <dir>/<name>.rs, then
// <dir>/<name>/mod.rs, where <dir> is the declaring file's directory, or
// that directory followed by the file's stem for a file that is not a module
// root (lib.rs, main.rs, mod.rs). Each module becomes a node with a
// `contains` edge from its parent; each file's facts are written onto the
// node made for the `mod` item that led to it, so two `mod` items of one
// name (a `cfg` pair with `#[path]`) give two nodes, each with its file.
//
// Each `use` path and each qualified path becomes a UseRecord; when every
// package is walked, the records are resolved (resolve.cpp) into `uses`,
// `reexports` and `super` edges, following `pub use` re-exports (at most 8
// deep) so that an edge points at the module that defines an item.
//
// Files are read only when they are regular files without NUL bytes; the
// walk keeps its own stack, so deep module nesting never reaches the call
// stack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error/error.hpp"
#include "plugins/languages/rust/cargo.hpp"
#include "plugins/languages/rust/graph.hpp"
#include "plugins/languages/rust/syntax.hpp"

namespace plugins::rust {

using ModulePath = std::vector<std::string>;

// `pub` public; `pub(crate)`/`pub(in crate)` crate; `pub(super)` super;
// `pub(self)` and none private; any other `pub(in path)` restricted.
VisibilityClass visibility_class(const Visibility& visibility);

// The string of the first `#[path = "…"]` among the attributes.
std::optional<std::string> path_attribute(const SourceFile& file, std::span<const Attribute> attrs);

// The elements joined with ","; nothing for an empty set.
template <class Set>
std::optional<std::string> join_fact_set(const Set& set) {
  if (set.empty()) return std::nullopt;
  std::string out;
  for (const auto& s : set) {
    if (!out.empty()) out += ',';
    out += s;
  }
  return out;
}

// "mod:" <package id> "::" <kind label> ":" <target> ["::" a "::" b …].
std::string module_id(std::string_view package_id, std::string_view kind_label, std::string_view target,
                      std::span<const std::string> path);
// The package name for an importable target; "<name> (bin)" for the target
// named like the package, "<name> (bin <target>)" for another.
std::string crate_label(const CargoPackage& package, const CargoTarget& target);
// The first of the target's kinds that is supported; "?" for none.
std::string_view target_kind_label(const CargoTarget& target);

// The file of `mod name;` declared in `file` without a path attribute.
std::optional<std::filesystem::path> resolve_submodule_path(const std::filesystem::path& file,
                                                            std::string_view name);

namespace module_graph {

using ModuleMap = std::map<ModulePath, std::string>;

struct UseRecord {
  std::string module_id;
  ModulePath module_path;
  std::vector<std::string> segments;
  VisibilityClass visibility;
  std::optional<std::uint32_t> line;
  bool qualified = false;
  bool glob = false;
};

struct ReexportEntry {
  std::string name;
  std::vector<std::string> path;
};
using ReexportTable = std::map<ModulePath, std::vector<ReexportEntry>>;

// Extern crate name → crate node id, and → package id.
using DepMap = std::unordered_map<std::string, std::string>;

struct Library {
  ModuleMap modules;
  ReexportTable reexports;
};
using LibraryIndex = std::unordered_map<std::string, Library>;

// Walks every workspace package of `metadata` into `graph` (which already
// holds the crate nodes) and resolves the use paths. Errors read
// "processing package <name>", then "reading <path>" or "parsing <path>".
error::Result<void> build(const CargoMetadata& metadata, bool skip_tests, RustGraph& graph);

// The non-private `use` records with at least one segment, under their
// module path, as (last segment, segments), in record order.
ReexportTable reexport_table(std::span<const UseRecord> records);

// What one target's records resolve against.
struct Scope {
  const ModuleMap& modules;
  const DepMap& dep_crates;
  const DepMap& dep_packages;
  const LibraryIndex& libraries;
};

// Appends the edges of the records, one per (module, target, kind).
void resolve_uses(std::span<const UseRecord> records, const Scope& scope, RustGraph& graph);

}  // namespace module_graph
}  // namespace plugins::rust
