/*
 * The constructor files each module of the index under the text that follows every listed prefix
 * it starts with. `resolve` looks up the candidate names that `find_candidate` gives and keeps
 * only the files filed under the earliest prefix place among them.
 */
#include "plugins/languages/python/prefixed_index.hpp"

#include <algorithm>
#include <limits>

namespace plugins::python::imports {

PrefixedIndex::PrefixedIndex(const structure::ModuleIndex& index, std::span<const std::string> prefixes) {
  if (prefixes.empty()) return;
  std::unordered_map<std::string_view, std::uint32_t> places;
  // try_emplace keeps the first place of a prefix listed twice.
  for (std::uint32_t place = 0; place < prefixes.size(); ++place) places.try_emplace(prefixes[place], place);
  for (const auto& [module, file] : index) {
    const std::string_view name = module;
    // Each dot ends one possible prefix: "src.pkg.mod" tries "src." and "src.pkg.", and files
    // "pkg.mod" and "mod" under whichever of them are listed.
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
      const auto prefix = places.find(name.substr(0, dot + 1));
      if (prefix == places.end() || dot + 1 == name.size()) continue;
      // The stored pointer points into `index`, which is why the index must outlive this object.
      below_[std::string(name.substr(dot + 1))].emplace_back(prefix->second, &file);
    }
  }
  for (auto& [rest, files] : below_) {
    // Sorting by place puts the earliest prefix at the front and makes lower_bound work. One
    // module name gives one rest per prefix, so no two entries of a list share a place.
    std::sort(files.begin(), files.end(), [](const Filed& a, const Filed& b) { return a.first < b.first; });
  }
}

std::vector<std::string_view> PrefixedIndex::resolve(std::string_view module, std::span<const std::string> names,
                                                     const Importer& importer) const {
  std::vector<std::string_view> found;
  if (below_.empty()) return found;
  // The files of each dotted name looked up, in the order `resolve` looks
  // them up, and the first prefix that gives any.
  std::vector<const std::vector<Filed>*> filed;
  std::uint32_t first = std::numeric_limits<std::uint32_t>::max();
  find_candidate(module, names, importer, [&](std::string_view candidate) {
    const auto hit = below_.find(candidate);
    if (hit != below_.end()) {
      filed.push_back(&hit->second);
      // Each list is sorted, so its front holds its smallest place.
      first = std::min(first, hit->second.front().first);
    }
    return false;
  });
  for (const std::vector<Filed>* files : filed) {
    // Only the earliest place counts. Suppose "pkg.mod" is filed at place 1 and "pkg" at place 0:
    // then `first` is 0, and only the place-0 file of "pkg" is kept.
    const auto at = std::lower_bound(files->begin(), files->end(), first,
                                     [](const Filed& one, std::uint32_t place) { return one.first < place; });
    if (at == files->end() || at->first != first) continue;
    const std::string& file = *at->second;
    // A file reached through several candidates is listed once, in lookup order.
    if (std::find(found.begin(), found.end(), file) == found.end()) found.push_back(file);
  }
  return found;
}

}  // namespace plugins::python::imports
