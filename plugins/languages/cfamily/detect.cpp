/*
 * Tells whether a tree holds C-family sources, using one walk that prunes `skip_dirs` and keeps
 * the record's `extensions`.
 */
#include "plugins/languages/cfamily/detect.hpp"

#include <algorithm>

#include "plugins/languages/cfamily/test_files.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::cfamily {

bool detect(const std::filesystem::path& root, const CFamilyConfig& cfg, bool skip_tests,
            const walker::Switches& switches) {
  const std::vector<std::string> files = walker::source_files(root, cfg.skip_dirs, switches, cfg.extensions);
  // Without `skip_tests` any listed file is enough; an empty listing is false either way.
  if (!skip_tests) return !files.empty();
  // With `skip_tests`, at least one file must fall outside the test paths.
  return std::any_of(files.begin(), files.end(),
                     [&](const std::string& file) { return !cfamily_is_test_path(file, root, cfg); });
}

}  // namespace plugins::cfamily
