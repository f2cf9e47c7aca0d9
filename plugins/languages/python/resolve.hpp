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

// The module an import names before its names are added: the module as
// written, or the relative one taken against the importer (see `resolve`).
std::string base_module(std::string_view module, const Importer& importer);

// Hands `visit` each dotted name `resolve` looks up, in its order, through
// one buffer, until `visit` returns true; true when it did.
template <class Visit>
bool find_candidate(std::string_view module, std::span<const std::string> names, const Importer& importer,
                    Visit visit) {
  const std::string base = base_module(module, importer);
  std::string candidate;
  for (const std::string& name : names) {
    candidate.assign(base);
    if (!candidate.empty()) candidate += '.';
    candidate += name;
    if (visit(std::string_view(candidate))) return true;
  }
  return (names.empty() || !base.empty()) && visit(std::string_view(base));
}

// The node id of the file that defines `dotted` (exact, case-sensitive), or
// null.
const std::string* lookup(std::string_view dotted, const structure::ModuleIndex& index);

}  // namespace plugins::python::imports
