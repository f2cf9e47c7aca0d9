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
// Files are read only when they are regular files without NUL bytes, and
// only inside the analysed tree (module_file.hpp): a module whose file
// resolves outside it, or is the file of an enclosing module (a circular
// `#[path]`), keeps its node without facts, as a module without a file
// does, and is named in a warning; a target whose root file resolves
// outside, and a package whose manifest does, is left out with a warning.
// A package reads each file once, known by its canonical path. A file over
// the size limit of a source file (fileio::kMaxSourceBytes) is not read, nor
// is a named pipe (a module's own file or a target's root file): each is
// named in one warning, and its module keeps its node without facts. Any
// other file that cannot be read fails the walk.
//
// The walk keeps its own stack, so deep module nesting never reaches the
// call stack, and a module costs its own name and id, not a copy of the
// path above it. Modules nested deeper than kMaxModuleDepth are left out,
// with one warning per file, and so is every module once the ids of the
// workspace's modules hold kMaxModuleIdBytes, with one warning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error/error.hpp"
#include "plugins/languages/rust/metadata.hpp"
#include "plugins/languages/rust/graph.hpp"
#include "plugins/languages/rust/module_file.hpp"
#include "plugins/languages/rust/syntax.hpp"

namespace plugins::rust {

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

// Whether a module's file is at `candidate`: something is there, or its
// links lead outside the tree, whatever is at their end. So a module whose
// file would lie outside is named in the same warning whether or not that
// file exists, and the log tells nothing of what exists outside the tree.
bool module_file_at(const std::filesystem::path& candidate, const TreeBoundary& boundary);

// The file of `mod name;` declared in `file` without a path attribute: the
// first candidate at which module_file_at finds one.
std::optional<std::filesystem::path> resolve_submodule_path(const std::filesystem::path& file,
                                                            std::string_view name, const TreeBoundary& boundary);

namespace module_graph {

// How deep modules may nest below a target's root (file modules and inline
// ones alike); a `mod` item deeper down is left out.
inline constexpr std::size_t kMaxModuleDepth = 1024;
// How many bytes the ids of all modules of the workspace may hold. An id
// spells the module's whole path, so modules held under a deep one cost its
// depth each; past this, `mod` items are left out. A workspace of 100,000
// modules needs about 15 MiB.
inline constexpr std::size_t kMaxModuleIdBytes = std::size_t{64} << 20;

struct Limits {
  std::size_t depth = kMaxModuleDepth;
  std::size_t id_bytes = kMaxModuleIdBytes;
};

// A module of a target's ModuleMap; the root is 0.
using ModuleIndex = std::uint32_t;

// The modules of one target: each module path below the root, held as its
// parent's index and its last segment, with the module id the path maps
// to. Every prefix of a module's path is a module too.
class ModuleMap {
 public:
  static constexpr ModuleIndex kRoot = 0;

  explicit ModuleMap(std::string root_id);

  // The module `name` below `parent`; nothing when there is none.
  std::optional<ModuleIndex> child(ModuleIndex parent, std::string_view name) const;
  // The module `name` below `parent`, now mapped to `id` (a second `mod`
  // item of one path maps it again).
  ModuleIndex set(ModuleIndex parent, std::string_view name, std::string id);
  // The module reached from `base` through `segments`, one child at a time.
  std::optional<ModuleIndex> descend(ModuleIndex base, std::span<const std::string> segments) const;
  // `n` levels above `module`; nothing past the root.
  std::optional<ModuleIndex> up(ModuleIndex module, std::size_t n) const;
  // Whether `ancestor` is `module` or above it.
  bool encloses(ModuleIndex ancestor, ModuleIndex module) const;

  const std::string& id(ModuleIndex module) const { return entries_[module].id; }
  // The number of segments of the module's path.
  std::size_t depth(ModuleIndex module) const { return entries_[module].depth; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    ModuleIndex parent;
    std::uint32_t depth;
    std::string id;
  };
  struct Key {
    ModuleIndex parent;
    std::string name;
  };
  struct KeyView {
    ModuleIndex parent;
    std::string_view name;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const noexcept;
    std::size_t operator()(const Key& k) const noexcept { return (*this)(KeyView{k.parent, k.name}); }
  };
  struct KeyEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
      return a.parent == b.parent && std::string_view(a.name) == std::string_view(b.name);
    }
  };

  std::vector<Entry> entries_;
  std::unordered_map<Key, ModuleIndex, KeyHash, KeyEq> children_;
};

struct UseRecord {
  ModuleIndex module = ModuleMap::kRoot;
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
using ReexportTable = std::unordered_map<ModuleIndex, std::vector<ReexportEntry>>;

// Extern crate name → crate node id, and → package id.
using DepMap = std::unordered_map<std::string, std::string>;

struct Library {
  const ModuleMap* modules;  // owned by the build
  ReexportTable reexports;
};
using LibraryIndex = std::unordered_map<std::string, Library>;

// Walks every workspace package of `metadata` into `graph` (which already
// holds the crate nodes) and resolves the use paths. No file outside `root`,
// the analysed directory, is opened ("/" lets the walk read any file).
// Errors read "processing package <name>", then "reading <path>" or
// "parsing <path>".
error::Result<void> build(const CargoMetadata& metadata, bool skip_tests, RustGraph& graph,
                          const std::filesystem::path& root = "/", const Limits& limits = {});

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
