// The file graph of a Go module: one node per source file, one node per
// imported path outside the module, and `uses` edges from each importing
// file to every file of an imported package of the module.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::go::structure {

// Builds the graph of the `.go` files under `root` (the built-in table's
// `extensions` and `skip_dirs`, walked with `switches`; test files dropped
// when `skip_tests` is set).
//
// Packages are directories: the module path M of the root's go.mod (see
// module_path.hpp) names the root's package, M + "/" + D the package of the
// files in the relative directory D. An import of M or of a path below
// "M/" links the importing file to every file of that package (none to
// itself). A package of none but files the graph leaves out (test files,
// files too large) gives an edge to each of those, and one whose folder the
// walk leaves out (a folder it skips, a hidden one, one ignored by git) an
// edge to each Go file there: those edges end at no node, and the analysis
// run drops them and says why. A package of no file of the tree gives
// nothing; such imports are counted in a warning (lost_imports.hpp),
// unless the importing file is one `ignore_paths` (the project's ignore
// globs) takes out. Any other import,
// and every import when go.mod is missing, unreadable or declares no module,
// becomes the node "ext:" + the path (named after its last component,
// attribute `external` true), one node per path and one edge per import;
// those of a package that a module nested below the root holds
// (nested_modules.hpp) are counted in one warning that names the folder of
// its go.mod, unless the importing file is ignored.
//
// File node: id = the listed path as text, kind "file", name = its last
// component, attribute `loc` (line feeds plus one). Nodes come in walk
// order, each external node right after the first file that imports it;
// edges in file, import and then package-file order.
//
// Fails, with no partial graph, when a listed file cannot be read or is not
// valid UTF-8 ("cannot read '<path>': <reason>"), when the grammar cannot
// be set, or when a parse yields no tree ("parse failed: <path>"). A file
// with syntax errors gives the imports it still holds. A file whose parse
// runs out of its budget of work gets no node, after a warning that names
// it; the edges of its package's imports that lead to it end at no node,
// and the analysis run drops them (cli/pipeline/language_run.cpp).
error::Result<api::FileGraph> build(const std::filesystem::path& root, bool skip_tests,
                                    const walker::Switches& switches, std::span<const std::string> ignore_paths = {});

}  // namespace plugins::go::structure
