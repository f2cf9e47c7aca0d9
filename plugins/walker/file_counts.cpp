#include "plugins/walker/file_counts.hpp"

#include <algorithm>
#include <numeric>

#include "platform/text/affixes.hpp"
#include "platform/text/folder.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::walker {
namespace {

// Whether each set must look at the folders on the way to a file: only when
// it skips a folder that another set enters.
std::vector<bool> folders_to_test(std::span<const CountedSet> sets) {
  std::vector<bool> test(sets.size(), false);
  for (size_t i = 0; i < sets.size(); ++i) {
    for (const std::string& name : sets[i].skip_dirs) {
      const bool everyone = std::all_of(sets.begin(), sets.end(),
                                        [&](const CountedSet& set) { return listed_in(set.skip_dirs, name); });
      if (!everyone) test[i] = true;
    }
  }
  return test;
}

}  // namespace

std::size_t SetCount::total() const { return std::accumulate(by_extension.begin(), by_extension.end(), std::size_t{0}); }

std::vector<SetCount> count_files(const std::filesystem::path& root, const Switches& switches,
                                  std::span<const CountedSet> sets) {
  std::vector<SetCount> counts(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) counts[i].by_extension.assign(sets[i].extensions.size(), 0);
  if (sets.empty()) return counts;
  const std::vector<bool> test_folders = folders_to_test(sets);
  const auto kept = [&](size_t i, const Entry& entry) {
    return !test_folders[i] || !below_listed_folder(entry.relative, sets[i].skip_dirs);
  };
  walk(root, switches, [&](const Entry& entry) {
    if (entry.type == EntryType::directory) {
      const bool everyone_skips = std::all_of(sets.begin(), sets.end(), [&](const CountedSet& set) {
        return listed_in(set.skip_dirs, entry.name);
      });
      return everyone_skips ? Visit::prune : Visit::enter;
    }
    const bool marks = entry.type == EntryType::file || entry.type == EntryType::symlink;
    const std::optional<std::string_view> extension = extension_of(entry.name);
    // Whether the entry is a source that can be read, decided (and what it
    // is noted) once, for the first set that seeks its extension.
    std::optional<bool> reachable;
    for (size_t i = 0; i < sets.size(); ++i) {
      const CountedSet& set = sets[i];
      if (extension) {
        const auto found = std::find(set.extensions.begin(), set.extensions.end(), *extension);
        if (found != set.extensions.end() && !text::ends_with_one_of(entry.name, set.skip_suffixes) && kept(i, entry) &&
            (!set.keep || set.keep(entry.relative))) {
          if (!reachable) reachable = reachable_source(entry, switches);
          if (*reachable) ++counts[i].by_extension[static_cast<size_t>(found - set.extensions.begin())];
        }
      }
      if (marks && listed_in(set.markers, entry.name) && kept(i, entry)) {
        counts[i].marker_folders.emplace_back(text::folder_of(entry.relative));
      }
    }
    return Visit::enter;
  });
  // A folder that holds two of a set's markers is one folder.
  for (SetCount& count : counts) {
    std::sort(count.marker_folders.begin(), count.marker_folders.end());
    count.marker_folders.erase(std::unique(count.marker_folders.begin(), count.marker_folders.end()),
                               count.marker_folders.end());
  }
  return counts;
}

}  // namespace plugins::walker
