// The modules a tree keeps below folders its imports are not resolved
// from. A repository of several distributions keeps each one's modules in
// its own folder ("core/src/acme/", "util/src/acme/"), and an import
// resolves from the analysed folder and its src alone: analysed at the
// repository's root, every import of such a module becomes an external
// node. The graph keeps them so; they are named in a warning, with the
// folders that hold the module.
//
// Imports start where a distribution puts its top-level packages: directly
// in a `src` folder that is no package itself (holds no init file), or in a
// folder that holds a distribution's marker (pyproject.toml, setup.py,
// setup.cfg), or in a folder a distribution's build settings name as the
// one that holds its packages (package_folders.hpp: maturin's
// `python-source = "python"`). Those folders below the analysed one, but
// for its own src and the folders its own build settings name, are the
// tree's other import roots. A package further down is none of
// them, whatever the folders above it hold: in "x/src/acme/ext/django/",
// "django" is part of the module "acme.ext.django", never a package of that
// name. A module is held where a root holds a file that defines it, so an
// import counts only when analysing that root would resolve it: a module
// of a namespace package that no folder of the tree holds, or an outside
// package whose name equals a folder's, does not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plugins/languages/python/modules.hpp"

namespace plugins::python::structure {

class HeldModules {
 public:
  HeldModules() = default;
  // `files`: the graph's files by their paths below the analysed folder
  // ("/" separated); `marker_folders`: the folders below it (not itself)
  // that hold a distribution's marker; `named_folders`: the folders below it
  // that a distribution's build settings name; `resolved`: those the graph
  // resolves imports from besides the analysed folder and its src, which are
  // no other root.
  HeldModules(std::span<const std::string> files, std::span<const std::string> marker_folders,
              std::span<const std::string> named_folders = {}, std::span<const std::string> resolved = {});

  bool empty() const { return modules_.empty(); }
  // Whether a root holds a file of the dotted name `module`.
  bool holds(std::string_view module) const { return modules_.find(module) != modules_.end(); }
  // The roots that hold `module`, sorted; none when no root does.
  std::vector<std::string> folders(std::string_view module) const;

 private:
  std::vector<std::string> roots_;
  // Dotted name below a root -> the roots (indices into roots_) that hold it.
  std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> modules_;
};

}  // namespace plugins::python::structure
