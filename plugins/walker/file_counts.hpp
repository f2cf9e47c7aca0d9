// Several languages' files counted in one walk, where a walk for each would
// read the tree as many times.
#pragma once

#include "plugins/walker/walk.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plugins::walker {

// One set of files to count: those whose extension (as `source_files`
// tests it) is one of `extensions`, that lie below no folder named in
// `skip_dirs`, whose name ends with none of `skip_suffixes` and that `keep`
// keeps (given the path below the root; all when it is empty). The folders
// that hold a file (or a link) named as one of `markers`, below no folder
// of `skip_dirs`, are noted.
struct CountedSet {
  std::span<const std::string> extensions;
  std::span<const std::string> skip_dirs;
  std::span<const std::string> skip_suffixes;
  std::span<const std::string> markers;
  std::function<bool(std::string_view relative)> keep;
};

// What one walk found of one set.
struct SetCount {
  std::vector<std::size_t> by_extension;  // files per entry of `extensions`, in its order
  // The folders holding a marker, below the root ("a/b"; "" for the root
  // itself), sorted by their bytes, each once however many it holds.
  std::vector<std::string> marker_folders;

  std::size_t total() const;
};

// Counts every set in one walk of `root` with the switches (see walk.hpp),
// one count for each set, in their order. A folder that every set skips is
// not entered. Never fails: what cannot be read is not counted.
std::vector<SetCount> count_files(const std::filesystem::path& root, const Switches& switches,
                                  std::span<const CountedSet> sets);

}  // namespace plugins::walker
