// An absolute import that names no module from the analysed folder is
// looked up once more below each folder where imports also start (the src
// folder, those the root's build settings name), as the dotted prefixes
// "src.", "python.", …, and the first of them that gives any file wins.
// A tree may name thousands of such folders: the modules of the index are
// filed once by what follows each prefix they begin with, so that an
// import is looked up once, whatever the number of prefixes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plugins/languages/python/modules.hpp"
#include "plugins/languages/python/resolve.hpp"

namespace plugins::python::imports {

class PrefixedIndex {
 public:
  PrefixedIndex() = default;
  // `index` must outlive this one; `prefixes` are dotted ("src."), in the
  // order they are tried, each once.
  PrefixedIndex(const structure::ModuleIndex& index, std::span<const std::string> prefixes);

  bool empty() const { return below_.empty(); }

  // What `resolve` gives for the absolute `module` with each prefix put
  // before it, for the first prefix that gives any file; none when none
  // does.
  std::vector<std::string_view> resolve(std::string_view module, std::span<const std::string> names,
                                        const Importer& importer) const;

 private:
  // A prefix's place in the order, and the file of the dotted name it
  // begins.
  using Filed = std::pair<std::uint32_t, const std::string*>;
  // What follows a prefix in a dotted name -> its files, by the prefix's
  // place, ascending.
  std::unordered_map<std::string, std::vector<Filed>, structure::TextHash, std::equal_to<>> below_;
};

}  // namespace plugins::python::imports
