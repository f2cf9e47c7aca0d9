// Module keys of the project's JavaScript and TypeScript files, and the
// resolution of an import's specifier to a project file or to a package.
//
// A module key names a module relative to the project root, without its file
// extension and without a trailing `index` component: "src/a/util.ts" and
// "src/a/util/index.js" both have the key "src/a/util".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file/tree.hpp"

namespace plugins::ecmascript {

// Hashes std::string and std::string_view alike, so the index is searched
// with a view.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Module key -> the path text of the file that defines it.
using ModuleIndex = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The folder a project's files are walked from.
struct SourceRoot {
  // The source root; when `outside`, the entry that leads out of the tree.
  std::filesystem::path path;
  // The entry is a symbolic link (or holds one on its way) that leads out of
  // the tree, whether anything exists there or not: none of its files are
  // the tree's to read.
  bool outside = false;
};

// The first `source_dirs` entry under `root` that is a directory (links
// followed as long as they stay inside the tree), else `root` itself. An
// entry that leads out of the tree is the source root all the same, marked
// `outside`, so that what lies outside decides nothing. `root` is
// canonical.
SourceRoot find_source_root(const std::filesystem::path& root);

// The module key of `path` below `root`: its components as text, the first
// `module_strip_exts` entry the last one ends with cut off, then a last
// component equal to `index_file` dropped. An index file at the root
// ("index.js") has the empty key, that of the root itself, which "." and
// ".." reach as they reach any folder's index. Nothing for a path outside
// the root, the root itself, or a name that is an extension alone.
std::optional<std::string> file_to_mod_path(const std::filesystem::path& root, std::string_view path);

// The index of the kept files (their paths as text): of two files with one
// key, the later wins.
ModuleIndex module_index(std::span<const std::string> files, const std::filesystem::path& root);

// The paths of the graph's files, as listed.
using FileSet = std::unordered_set<std::string_view>;

// Where resolution looks.
struct Resolution {
  const std::filesystem::path& root;
  const std::filesystem::path& source_root;
  const ModuleIndex& index;
  // The extensions tried in turn, without dots ("ts", "tsx", ...).
  std::span<const std::string> extensions;
  // The files of the graph, and the tree asked whether a path that names
  // none of them is a file all the same.
  const FileSet& files;
  const fileio::TreeRoot& tree;
  // Whether a key of the index names a declaration file (ends with ".d"):
  // without one, a lost import is never asked whether it names one.
  bool declarations = true;
  // Where the folders below `source_root` are, when it is a link inside
  // the tree (the real folder it leads to); empty when it is none. A name
  // below it is looked for on disk there, as the link leads it, from the
  // folders held.
  std::string_view real_source_root = {};
};

// Whether a key of the index ends with ".d", the key of a declaration file.
bool has_declarations(const ModuleIndex& index);

// What a specifier comes to: the file it names, or none; and, for none,
// whether it is lost: relative or under the alias prefix, it names neither
// a file of the graph nor any other file of the tree, so that the import
// gives no edge and no external node. A lost import may name a declaration
// file of the graph (`./types` beside `types.d.ts`), which answers no
// import. A target that is no file of the graph is an edge that ends at no
// node: a module of the tree the graph leaves out (`left_out`), or a file
// of the tree that is no module at all (`no_module`: a stylesheet, JSON,
// an image).
struct Resolved {
  enum class Lost : std::uint8_t { no, relative, alias };
  enum class Target : std::uint8_t { graph, left_out, no_module };
  std::optional<std::string> target;
  Target kind = Target::graph;
  Lost lost = Lost::no;
  bool declaration = false;
};

// What `specifier` names from `importer`. "./", "../", "." and ".."
// resolve against the importer's directory, the alias prefix ("@/") against
// the source root; anything else names no project file (and is not lost).
// A query a bundler reads ("./x.css?inline", "./main.js?raw") is no part
// of the path. The joined path is normalised ("." dropped, ".." going up).
// A path that is a file of the graph is the target. A path that is some
// other file of the tree, one whose name ends with none of the
// `module_strip_exts` (a stylesheet, JSON, an image), is the target as
// `no_module`, never the module of the same stem that a candidate
// extension would reach. Otherwise the path's own key is looked up first,
// then the key of the path with its extension replaced by each candidate
// extension, then of the path joined with `index.<extension>` for each, so
// that "./util.js" from TypeScript reaches util.ts when no util.js is in
// the graph, and ".." the index file of the folder above, the root's
// included; failing all, the import names no file of the graph. Then
// `declaration` tells whether the path, its extension replaced by ".d" or
// ".d" appended, or the path joined with `index.d`, is the key of a file of
// the graph: such an import is lost. Else a file of the tree that the graph
// leaves out is looked for on disk (each name from its folder, held near
// the one looked in before: the imports of a nest of folders cost no walk
// from the root each) as a module is, first with the candidate
// extensions, then with the other `module_strip_exts` (a file of the other
// ECMAScript graph): the path itself, with an extension appended, with its
// extension replaced, joined with `index.<extension>`. The first regular
// file inside the tree (a test file, one skipped for its suffix, one of the
// other graph, one the walk leaves out) is the target, `left_out`; with
// none the import is lost. No candidate extensions: no target, lost.
Resolved resolve_specifier(std::string_view specifier, std::string_view importer, const Resolution& where);

// The package a bare specifier names: its first component, or its first two
// for a scope ("@scope/pkg/lib" -> "@scope/pkg"). Nothing for a relative or
// alias specifier, the empty one, an absolute path ("/x") or a URL (one that
// holds "://").
std::optional<std::string_view> external_package(std::string_view specifier);

}  // namespace plugins::ecmascript
