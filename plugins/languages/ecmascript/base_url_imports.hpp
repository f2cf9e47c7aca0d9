// The bare imports that become external nodes although the compiler
// resolves them to a file of the tree through the `baseUrl` of a
// tsconfig.json ("components/Button" beside "baseUrl": "src", which it
// reads as src/components/Button.tsx before it looks for a package). The
// graph resolves no bare specifier, so these are counted and said in one
// warning: how many, the first by path and line with the file it names,
// and how to write them so that they give edges.
//
// As the compiler has it, the `baseUrl` is that of the tsconfig.json
// nearest above the importing file (Workspace::base_url_of), and an import
// a `paths` key of that file holds is resolved through `paths`, never from
// the `baseUrl`. An import is counted only where the `baseUrl` leads it to
// a module of the tree, so a package of node_modules stays silent, as do
// the imports PackageImports says already.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "plugins/languages/ecmascript/modules.hpp"
#include "plugins/languages/ecmascript/workspace.hpp"
#include "plugins/languages/shared/held_imports.hpp"
#include "plugins/languages/shared/ignored_files.hpp"

namespace plugins::ecmascript {

class BaseUrlImports {
 public:
  // `where` is the graph's resolution, `workspace` what the tree's
  // manifests say; both, and `ignored`, must outlive the counts.
  BaseUrlImports(const Resolution& where, const Workspace& workspace, const shared::IgnoredFiles& ignored);

  // Counts one bare import of `file` (as listed, below the root) that
  // became an external node, when the `baseUrl` the compiler reads for
  // the file leads it to a module of the tree. `file` must outlive the
  // counts.
  void count(std::string_view file, std::uint32_t line, std::string_view specifier);

  // Logs the warning, when any import was counted.
  void warn(std::string_view lang) const;

 private:
  // The module of the tree `specifier`, imported by `file` (below the
  // root), names from the folder of `base`, the `baseUrl` of the file;
  // none where a `paths` key the file reads holds it. Each is asked once
  // for each `baseUrl`.
  const std::optional<std::string>& target(const BaseUrl& base, std::string_view file, std::string_view specifier);

  const Resolution& where_;
  const Workspace& workspace_;
  shared::HeldImports counted_;
  // The example's `baseUrl`, and the module it names (the held key).
  const BaseUrl* example_base_ = nullptr;
  // A `baseUrl` -> each specifier asked -> its module.
  std::map<const BaseUrl*, std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>>>
      targets_;
  // The last file asked, its path below the root and the `baseUrl` the
  // compiler reads for it: a file's imports come together.
  std::string_view last_file_;
  std::optional<std::string> last_relative_;
  const BaseUrl* last_base_ = nullptr;
};

}  // namespace plugins::ecmascript
