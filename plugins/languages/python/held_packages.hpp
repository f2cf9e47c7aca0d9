// The top-level packages a tree keeps below folders its imports are not
// resolved from. A repository of several distributions keeps each one's
// packages in its own folder ("core/src/acme/", "util/src/acme/"), and an
// import resolves from the analysed folder and its src alone: analysed at
// the repository's root, every import of such a package becomes an external
// node. The graph keeps them so; they are named in a warning, with the
// folders that hold the package.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace plugins::python::structure {

// Package name -> the folders below the root that hold it, sorted.
using HeldPackages = std::map<std::string, std::vector<std::string>, std::less<>>;

// The packages that the graph's files (their paths below the root, "/"
// separated) lie in, by two layouts:
//  - "<folder>/src/<name>/…": a package below the src folder of a folder
//    of the tree (the first src on the way; the root's own src is where
//    imports are resolved from, and is no such folder);
//  - "<folder>/<name>/__init__.py", where the folder is no package itself
//    (holds no init file) and is not the root.
// `init_file` is the package init file's name ("__init__.py").
HeldPackages held_packages(std::span<const std::string> files, std::string_view init_file);

}  // namespace plugins::python::structure
