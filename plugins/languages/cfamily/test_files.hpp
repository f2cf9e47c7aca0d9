// Which C and C++ files are test files, dropped from detection and from the
// include graph while the skip-tests switch is set.
#pragma once

#include <filesystem>
#include <string_view>

#include "plugins/languages/cfamily/config.hpp"

namespace plugins::cfamily {

// Whether the file at `path`, listed under `root`, is a test file: one
// "/"-separated segment of its path below the root, the file name included,
// is a `test_dirs` entry, or the file name ends with a `test_suffixes` entry.
// Comparisons are exact and case-sensitive; the path below the root is read
// as text with backslashes as "/". A path outside the root is not a test
// file.
bool cfamily_is_test_path(std::string_view path, const std::filesystem::path& root, const CFamilyConfig& cfg);

}  // namespace plugins::cfamily
