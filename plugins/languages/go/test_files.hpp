// Which Go files are test files, dropped from the graph while the skip-tests
// switch is set.
#pragma once

#include <filesystem>
#include <string_view>

namespace plugins::go {

// Whether the file at `path`, listed under `root`, is a test file. Only the
// path below the root counts (as text, backslashes read as "/"); it is a test
// file when one of its components, the file name included, is a `test_dirs`
// entry ("testdata"), or when the file name ends with a `test_suffixes` entry
// ("_test.go"). Comparisons are exact and case-sensitive. A path outside the
// root is not a test file.
bool go_is_test_path(std::string_view path, const std::filesystem::path& root);

}  // namespace plugins::go
