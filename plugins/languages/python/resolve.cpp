/*
 * Turns one Python import into the dotted names it may mean and the index entries those names
 * match. base_module takes a relative module against the importer. find_candidate, in the header,
 * walks the candidates in order through one buffer. candidates and resolve are two visitors over
 * that walk: the first copies each name out, and the second looks each one up in the module index.
 * Both visitors return false, so every candidate is visited.
 */
#include "plugins/languages/python/resolve.hpp"

#include <algorithm>

namespace plugins::python::imports {
namespace {

// The importer's dotted name with `drop` trailing parts removed; empty when
// that leaves nothing.
std::string_view drop_parts(std::string_view dotted, size_t drop) {
  // Each pass cuts off the last dotted part. Once the name is empty, further drops change nothing,
  // so "pkg.sub" with drop 3 gives empty.
  while (drop > 0 && !dotted.empty()) {
    const size_t dot = dotted.rfind('.');
    dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(0, dot);
    --drop;
  }
  return dotted;
}

}  // namespace

std::string base_module(std::string_view module, const Importer& importer) {
  if (!module.starts_with('.')) return std::string(module);
  // level counts the leading dots. A module of dots alone, such as "..", has a level equal to its
  // size and an empty rest.
  const size_t level = module.find_first_not_of('.') == std::string_view::npos ? module.size()
                                                                                : module.find_first_not_of('.');
  const std::string_view rest = module.substr(level);
  // One dot names the importer's package: the importer itself when it is a
  // package init file, else the module's parent.
  const std::string_view parent = drop_parts(importer.module, importer.is_package ? level - 1 : level);
  std::string base(parent);
  // The dot is added only between two non-empty parts, so an empty parent leaves the rest alone
  // and "." with nothing after it gives an empty base.
  if (!base.empty() && !rest.empty()) base += '.';
  base += rest;
  return base;
}

std::vector<std::string> candidates(std::string_view module, std::span<const std::string> names,
                                    const Importer& importer) {
  std::vector<std::string> out;
  find_candidate(module, names, importer, [&](std::string_view candidate) {
    out.emplace_back(candidate);
    return false;
  });
  return out;
}

const std::string* lookup(std::string_view dotted, const structure::ModuleIndex& index) {
  const auto found = index.find(dotted);
  // The result points into the index's own value, so it stays valid only as long as that entry
  // does.
  return found == index.end() ? nullptr : &found->second;
}

std::vector<std::string_view> resolve(std::string_view module, std::span<const std::string> names,
                                      const Importer& importer, const structure::ModuleIndex& index) {
  std::vector<std::string_view> found;
  find_candidate(module, names, importer, [&](std::string_view candidate) {
    const std::string* file = lookup(candidate, index);
    // Duplicates are skipped by file text, keeping the order in which files were first found. The
    // views point into the index's strings, so they must not outlive the index.
    if (file != nullptr && std::find(found.begin(), found.end(), *file) == found.end()) found.push_back(*file);
    return false;
  });
  return found;
}

}  // namespace plugins::python::imports
