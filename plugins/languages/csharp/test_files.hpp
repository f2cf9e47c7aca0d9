// Which C# files are test files, dropped from detection and from the graph
// while the skip-tests switch is set.
#pragma once

#include <filesystem>
#include <string_view>

namespace plugins::csharp {

// Whether the file at `path`, listed under `root`, is a test file. Only the
// path below the root counts (as text, backslashes read as "/"): it is a test
// file when one of its components, the file name included, is a `test_dirs`
// entry, when one of its folders is named as a test project (a name with a
// dot whose last dot-separated part ends with a `test_project_suffixes`
// entry or is a `test_project_names` entry: "Acme.Tests", "Acme.UnitTests",
// "Acme.IntegrationTests", "Acme.Specs"), or when the file name ends with a
// `test_suffixes` entry. Comparisons are exact and case-sensitive ("Tests"
// is no test directory, "Acme.tests" and "AcmeTests" no test project,
// "Latest.cs" no test file). A path outside the root is not a test file.
bool csharp_is_test_path(std::string_view path, const std::filesystem::path& root);

}  // namespace plugins::csharp
