/*
 * Answers whether a language is present under `root`, either by marker paths listed in its table
 * or by walking the tree for its source files. The walk can leave test files out of the count.
 */
#include "plugins/languages/shared/detect.hpp"

#include <algorithm>

#include "plugin-api/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::shared {

walker::Switches walker_switches(const api::WalkOptions& walk) {
  // The switches hold the pointers returned by `.get()` on the walk options' shared members, not
  // the members themselves.
  return walker::Switches{.gitignore = walk.gitignore,
                          .ignore_files = walk.ignore_files,
                          .hidden = walk.hidden,
                          .tracked = walk.tracked.get(),
                          .unreached = walk.unreached.get(),
                          .kept_ignores = walk.kept_ignores.get(),
                          .manifests = walk.manifests.get()};
}

bool detect_by_markers(const toml::table& lang, const std::filesystem::path& root) {
  const auto* markers = lang.get_as<toml::array>(kMarkersKey);
  if (markers == nullptr) return false;
  for (const toml::node& item : *markers) {
    const auto* marker = item.as_string();
    // Items that are not strings are skipped, and the first marker that exists ends the search.
    if (marker != nullptr && api::exists_under(root, marker->get())) return true;
  }
  return false;
}

bool detect_by_walk(const std::filesystem::path& root, const SourceSet& sources, const api::WalkOptions& walk,
                    TestRule is_test) {
  const std::vector<std::string> files =
      walker::source_files(root, sources.skip_dirs, walker_switches(walk), sources.extensions);
  // Unless a test rule is given and `walk.tests` is set, any listed file detects the language.
  if (is_test == nullptr || !walk.tests) return !files.empty();
  // Otherwise at least one non-test file is needed: a tree whose every listed file passes
  // `is_test` is not detected.
  return std::any_of(files.begin(), files.end(), [&](const std::string& file) { return !is_test(file, root); });
}

}  // namespace plugins::shared
