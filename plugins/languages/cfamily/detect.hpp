// Whether a tree holds C (or C++) sources: the C-family plugins have no
// project markers.
#pragma once

#include <filesystem>

#include "plugins/languages/cfamily/config.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::cfamily {

// Whether the walk of `root` (the record's `skip_dirs` pruned, the walker
// switches applied) finds at least one file with one of the record's
// `extensions`; with `skip_tests` set, test files do not count.
bool detect(const std::filesystem::path& root, const CFamilyConfig& cfg, bool skip_tests,
            const walker::Switches& switches);

}  // namespace plugins::cfamily
