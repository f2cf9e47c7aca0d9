// What the tree's own manifests say of the imports the graph leaves
// external. A workspace keeps its packages in folders of their own
// (packages/core, whose package.json is named "@acme/core"), a package may
// import itself by its own name, and the tree's tsconfig.json files may map
// names and prefixes to folders under `compilerOptions.paths` ("@acme/*":
// ["packages/*/src"], "~/*": ["./src/*"]). The graph reads neither: an
// import by a package name, or under such a prefix, becomes an external
// node. The manifests are read only to say so, each through a bounded read
// of a regular file (JSON with the comments and closing commas
// tsconfig.json allows); one that cannot be read or parsed says nothing of
// its packages or `paths`, and is noted where the walk's switches say
// (`manifests`), with what of it does not apply. The analysed folder's own
// two are read by the way they lead inside the tree, as its go.mod and
// pyproject.toml are: one that is a link out of the tree, or no regular
// file (a named pipe, never opened), is noted as one that cannot be read.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/languages/ecmascript/key_index.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::ecmascript {

using Manifests = std::map<std::string, std::vector<std::string>, std::less<>>;

// The `compilerOptions.paths` a tsconfig.json applies to the files below
// its folder: its own, or, where it has none, those of the file its
// `extends` names by a relative path (followed from file to file within
// the tree, a few files read at most); the keys of them a package name can fall
// under ("@acme/*", "@acme/ui"), and the file below the root that holds
// them. A key that is "*" alone, or has more than one "*", is none of them.
// A base that is not read (outside the tree, no file of it, on a way that
// leads back to a file before it, past the bases read) is noted, as a file
// that cannot be parsed is; a package's base is not read, and says nothing.
struct PathsMapping {
  std::string file;
  std::vector<std::string> keys;

  friend bool operator==(const PathsMapping&, const PathsMapping&) = default;
};

// A key of a mapping that holds a specifier, and the file that holds the
// key.
struct MappedName {
  std::string_view key;
  std::string_view file;
};

// The `compilerOptions.baseUrl` a tsconfig.json applies (its own, or that
// of a base its `extends` names), from which the compiler resolves a bare
// specifier ("components/Button") before it looks for a package: the file
// below the root that writes it, the text written, and the folder it names
// (a path, lexically normal, that may lie outside the root).
struct BaseUrl {
  std::string file;
  std::string written;
  std::string folder;
};

struct Workspace {
  // The name the root's own package.json gives the analysed package;
  // empty when it gives none.
  std::string own_name;
  // A package name -> the folders below the root, sorted, whose
  // package.json declares it. The root's own is left out: imports of the
  // analysed package by its own name are no import of another folder's.
  Manifests packages;
  // The folders below the root that hold a package.json, whatever it
  // says, sorted: each is a package a run of its own folder reads.
  std::vector<std::string> package_folders;
  // A key of `compilerOptions.paths` whose prefix no package name can
  // begin with ("~/*", "#/*", "$lib") -> the tsconfig.json files of the
  // tree, sorted, that map it.
  const Manifests& prefixes() const { return prefixes_; }
  // The folder of each tsconfig.json of the tree ("" for the root's) ->
  // the `paths` it applies; empty for one that cannot be read or parsed,
  // or maps none.
  const std::map<std::string, PathsMapping, std::less<>>& mappings() const { return mappings_; }
  // The `compilerOptions.paths` of the analysed folder's own
  // tsconfig.json, as the run read it once: each key -> its texts in
  // order; empty when the file is none of the tree's, cannot be read or
  // parsed, or maps nothing.
  std::map<std::string, std::vector<std::string>, std::less<>> own_paths;
  // The folder of each tsconfig.json of the tree that applies a `baseUrl`
  // -> that `baseUrl`.
  std::map<std::string, BaseUrl, std::less<>> base_urls;

  // Adds the tsconfig.json `file` to those that map the prefix key `key`,
  // in order.
  void add_prefix(const std::string& key, std::string file);
  // Sets the `paths` the tsconfig.json of `folder` applies.
  void set_mapping(const std::string& folder, PathsMapping mapping);

  // What that file maps the key `key` ("@/*") to; none when it has no
  // such key.
  const std::vector<std::string>* own_mapping(std::string_view key) const;

  // The `prefixes` entry whose key a specifier falls under: a key that
  // ends with "*" holds every specifier that begins with what comes before
  // it (the longest such key), another one the specifier itself. None
  // when none does.
  const Manifests::value_type* prefix_of(std::string_view specifier) const;
  // The key a specifier imported by the file `file` (below the root) falls
  // under, among the `paths` of the tsconfig.json nearest above the file,
  // which the compiler reads for it: as the compiler picks it, the key that
  // is the specifier itself, else the longest that ends with "*" and
  // holds it; none when none does.
  std::optional<MappedName> name_of(std::string_view file, std::string_view specifier) const;
  // The `baseUrl` the compiler reads for the file `file` (below the root):
  // that of the tsconfig.json nearest above it; none when that file sets
  // none.
  const BaseUrl* base_url_of(std::string_view file) const;

 private:
  Manifests prefixes_;
  std::map<std::string, PathsMapping, std::less<>> mappings_;
  // The keys of `prefixes`, and those of each mapping by its folder,
  // indexed at the first look-up that asks them: a tree's imports are
  // looked up among many keys (prefix_of, name_of). A new prefix key drops
  // the first, a mapping set drops the index of its folder's keys.
  mutable std::optional<KeyIndex> prefix_keys_;
  mutable std::map<std::string, KeyIndex, std::less<>> mapping_keys_;
};

// The package.json and tsconfig.json files of `root` (canonical), as the
// walk with `switches` finds them, the folders named in `skip_dirs`
// (node_modules) pruned, and the test folders (`test_dirs`) too when
// `skip_tests` is set; the root's own are read through a link that stays
// inside the tree. Those that cannot be used are noted in
// `switches.manifests`, when given.
Workspace read_workspace(const std::filesystem::path& root, const walker::Switches& switches, bool skip_tests);


// Whether `first`, the first component of a specifier, can begin a package
// name: npm's names are made of letters, digits, "-", "." and "_", and
// begin with neither "." nor "_"; a scope is "@" and such a name. "~", "#"
// and "$lib" cannot.
bool can_begin_package_name(std::string_view first);

}  // namespace plugins::ecmascript
