// The bare imports that become external nodes although the analysed tree
// holds what they name, counted and said, one warning for each kind:
//  - an import of the analysed folder's own package by its own name
//    ("@acme/ui/label" in the package named "@acme/ui"): the graph keeps
//    every package name external, its own as well, so these imports give
//    no edge to its files;
//  - an import of another package of the tree by its name ("@acme/core",
//    the name packages/core/package.json gives): external here, and
//    external as well in the run of the importing package's own folder,
//    so a cycle through such imports is seen from no folder. Only the
//    imports of files that that run reads are counted (those below the
//    package's src, when it has one), since those are what a package's own
//    graph lacks; a build script beside src is read by no package's run;
//  - an import under a prefix a tsconfig.json of the tree maps ("~/x"),
//    which only the alias prefix ("@/") resolves in place of.
// Of the first two, the imports a `paths` key maps, of the tsconfig.json
// nearest above the importing file (Workspace::name_of), are said apart:
// the compiler resolves them through it, the graph does not read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/languages/ecmascript/key_index.hpp"
#include "plugins/languages/ecmascript/workspace.hpp"
#include "plugins/languages/shared/held_imports.hpp"
#include "plugins/languages/shared/ignored_files.hpp"

namespace plugins::ecmascript {

class PackageImports {
 public:
  // `root` is the analysed folder (canonical), `workspace` what its
  // manifests say; both, and `ignored`, must outlive the counts.
  PackageImports(const std::filesystem::path& root, const Workspace& workspace,
                 const shared::IgnoredFiles& ignored);

  // Counts one bare import of `file` (as listed, below the root) that
  // became the external node of `package`, if it is of one of the kinds
  // above: true then (whether counted or, for a package whose own run
  // does not read the file, passed over). `file` must outlive the counts.
  bool count(std::string_view file, std::uint32_t line, std::string_view specifier, std::string_view package);

  // Logs the warning of each kind counted.
  void warn(std::string_view lang) const;

 private:
  // One kind of package import: those counted, and those of them a
  // `paths` key maps, with how many each key maps (by the file that holds
  // the key, then the key; views of the workspace's texts).
  struct Counted {
    explicit Counted(const shared::IgnoredFiles& ignored) : all(ignored), mapped(ignored) {}
    shared::HeldImports all;
    shared::HeldImports mapped;
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> by_key;
  };

  // `file` below the root as text; none for one that does not lie below
  // it.
  const std::optional<std::string>& relative(std::string_view file);
  void count_in(Counted& kind, std::string_view file, std::uint32_t line, std::string_view specifier,
                std::string_view package);
  // Whether the run of the folder of the package that holds the file
  // `relative` (its nearest folder below the root with a package.json;
  // the root, this run, for a file of none) reads it.
  bool read_by_own_run(std::string_view relative);
  // "; all 3 fall under \"@acme/*\" of the `paths` of tsconfig.json,
  // which are not read", or nothing when none is mapped; where several
  // keys map them, each with its own count, most first: "; all 4 fall
  // under \"@acme/*\" (3) and \"acme\" (1) of the `paths` of …", the keys
  // past the first few counted together ("and 2 more keys (5)").
  static std::string mapped_clause(const Counted& kind);

  const std::filesystem::path& root_;
  const Workspace& workspace_;
  Counted own_;
  Counted others_;
  shared::HeldImports prefixed_;
  // The package folders, each as the key "a/b/*" that holds the paths
  // below it: the folder that holds a file is the one of the longest.
  KeyIndex package_folders_;
  // A package folder -> where its own run walks, below the root ("a/src"),
  // or none when its source root leads out of it; found once each.
  std::map<std::string, std::optional<std::string>, std::less<>> walked_from_;
  // The last file asked of `relative`, and the answer: a file's imports
  // come together.
  std::string_view last_file_;
  std::optional<std::string> last_relative_;
};

}  // namespace plugins::ecmascript
