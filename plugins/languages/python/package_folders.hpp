// The folders a distribution's build settings name as holding its top-level
// packages, read from its pyproject.toml: imports of those packages start
// there, as they do in a src folder.
//
// The settings read (a folder written "." names the distribution's own
// folder, which is no further one):
//   [tool.maturin] python-source = "python"
//   [tool.setuptools] package-dir = {"" = "lib"}   (the root package's folder)
//   [tool.setuptools.packages.find] where = ["lib"]
//   [tool.hatch.build.targets.wheel] packages = ["lib/pkg"]   (the folder holding each)
//   [tool.hatch.build.targets.wheel] sources = ["lib"]       (the prefixes taken off)
//   [tool.hatch.build] packages, sources                     (as for the wheel)
//   [tool.pdm.build] package-dir = "lib"   ([tool.pdm] package-dir before it)
//   [tool.poetry] packages = [{ include = "pkg", from = "lib" }]
// A folder is taken as written below the distribution's folder (".."
// taken against the component before it): one that is absolute or climbs
// out of it is none, and a value of another type names nothing. A
// pyproject.toml that cannot be read or parsed (no regular file of the
// tree, a link out of it, a text that is no TOML) names no folder; where
// its reader is given a record of the tree's manifests, it is noted there,
// and so are the folders it names outside its own, or that are links out
// of the tree.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/file/tree.hpp"
#include "platform/toml/key_paths.hpp"
#include "platform/toml/toml.hpp"
#include "plugin-api/walk_context.hpp"

namespace plugins::python::structure {

// The folders a pyproject.toml's build settings name: those below its own
// folder ("/" separated, no "." or empty component), and those outside it,
// as written; each list sorted, each folder once.
struct BuildFolders {
  std::vector<std::string> inside;
  std::vector<std::string> outside;
};

// The folders a pyproject.toml's text names, inside and outside its
// folder, or why its settings could not be read (the text's TOML fault on
// the statements that lead to them, with its line). Only the statements on
// the keys above are parsed (tomlio's key_paths.hpp).
error::Result<BuildFolders> read_build_folders(std::string_view pyproject);

// The folders a parsed pyproject.toml names, as above.
BuildFolders build_folders(const toml::table& pyproject);

// The key paths of the settings read.
std::span<const tomlio::KeyPath> build_setting_keys();

// The folders the pyproject.toml in `folder` (a path below `tree`'s root,
// "" for the root itself) names, each joined onto `folder`, but those that
// are links out of the tree. The file is read only where it is a regular
// file inside the tree (a named pipe is never opened), within the size
// limit of a source file. One that cannot be read or parsed (one that is no
// regular file or leads out of the tree, as well) is noted in `notes` (when
// given), with what of it does not apply; so, in one note, are the folders
// it names outside its own folder, or links out of the tree:
//   pyproject.toml: its build settings name "..", "/etc" and "lib", outside
//   the analysed folder, which is not read; those package folders do not
//   apply
std::vector<std::string> package_folders_of(const fileio::TreeRoot& tree, std::string_view folder,
                                            api::UnreadManifests* notes = nullptr);

}  // namespace plugins::python::structure
