// Turning one import into the project files it names.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/languages/python/modules.hpp"

namespace plugins::python::imports {

// Who imports: the importing file's dotted name, and whether that file is a
// package init file, whose dotted name is its package.
struct Importer {
  std::string_view module;
  bool is_package = false;
};

// The files an import names, first finding first, each once.
//
// The base is the module as written, or for a relative module ("..util")
// the importer's package with one level dropped per further dot and the rest
// appended: in pkg/sub/mod.py (pkg.sub.mod) one dot is pkg.sub and two are
// pkg; in pkg/__init__.py (pkg) one dot is pkg itself. More dots than there
// are levels leave the rest alone ("from ... import q" in top.py is "q").
// The candidates, looked up in this order, are base.name for each name, then
// the base itself; an import without names has the base as its only one.
// Every candidate found adds its file: `from pkg import a, b` with
// pkg/__init__.py and pkg/a.py gives pkg/a.py, then pkg/__init__.py.
std::vector<std::string_view> resolve(std::string_view module, std::span<const std::string> names,
                                      const Importer& importer, const structure::ModuleIndex& index);

// The dotted names `resolve` looks up for an import, in its order.
std::vector<std::string> candidates(std::string_view module, std::span<const std::string> names,
                                    const Importer& importer);

// The node id of the file that defines `dotted` (exact, case-sensitive), or
// null.
const std::string* lookup(std::string_view dotted, const structure::ModuleIndex& index);

}  // namespace plugins::python::imports
