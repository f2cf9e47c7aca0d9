// The file graph of a Python project: one node per source file, one node per
// external top-level package, one `uses` edge per import that names a
// project file or an outside package.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::python::structure {

// Builds the graph of the `.py` files under `root` (the built-in table's
// `extensions` and `skip_dirs`, walked with `switches`; test files dropped
// when `skip_tests` is set).
//
// File node: id = the listed path as text, kind "file", name = its last
// component; attributes `loc` (line feeds plus one) and `visibility` (from
// the last part of the dotted name: "__x" private, "_x" or "__x__"
// restricted, else public). A file without a dotted name (an init file
// directly under the root) has no node and its imports are not read.
//
// Each import is resolved against the project's modules (resolve.hpp). A
// project whose root holds a `src` directory that is not itself a package
// (no src/__init__.py) keeps its packages below src/: an absolute import
// found nowhere else is looked up once more as "src." + the module, and
// then below each folder the root's pyproject.toml names as holding its
// packages (package_folders.hpp: "python." + the module for maturin's
// `python-source = "python"`), the first that gives any file. An
// absolute import that names no project file becomes the external node
// "ext:" + its top-level package (attribute `external` true), one node per
// package and one edge per import (one that another folder of the tree
// where imports start would resolve, held_packages.hpp, is counted, in one
// warning that names the folders). An import that names only test files
// left out (`import tests.helpers`) is an edge to each, which ends at no
// node: the analysis run drops it and says why; it names no package. So is
// a relative import that names only files too large or too long to parse,
// or a module that the walk leaves out but that is a file of the tree
// (ignored by git, in a hidden folder). A relative import that
// names no file at all is counted in a warning (lost_imports.hpp), unless
// the importing file is one `ignore_paths` (the project's ignore globs)
// takes out. An edge of a file to itself is never made; duplicates stay
// (the pipeline removes them). The files left out go into the graph's
// `left_out`.
//
// Fails when a listed file cannot be read ("cannot read '<path>': <reason>"),
// when the grammar cannot be set, or when a parse yields no tree ("parse
// failed: <path>"); no partial graph is returned. Source bytes need not be
// UTF-8, and a tree with syntax errors is read as it stands.
error::Result<api::FileGraph> build(const std::filesystem::path& root, bool skip_tests,
                                    const walker::Switches& switches, std::span<const std::string> ignore_paths = {});

}  // namespace plugins::python::structure
