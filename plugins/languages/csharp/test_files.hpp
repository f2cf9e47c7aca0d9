// Which C# files are test files, dropped from detection and from the graph
// while the skip-tests switch is set.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "platform/file/way_down.hpp"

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

// The test files of one tree: those of `csharp_is_test_path`, and every
// file below a folder that holds a test project by its project file. A
// folder below the root holds a test project when it holds a project file
// (a regular file whose extension is a `project_extensions` entry) named,
// less its extension, as a test project folder is ("Acme.UnitTests.csproj",
// beside which a variant for another platform, "Acme.UnitTests.Net40.csproj",
// may stand): then it holds tests whatever it is called ("src/UnitTests"),
// and so does every folder below it, a project nested there (test data, a
// sample the tests build) included. The root's own project files count for
// nothing, as its name does not.
//
// Only names are read, a folder's listing each, on the first question that
// passes through it; never a file's content.
class TestFiles {
 public:
  // `root` is the analysed folder, as the walk that lists the files joins
  // their paths onto it.
  explicit TestFiles(const std::filesystem::path& root);

  bool contains(std::string_view path);

 private:
  // Whether the folder open at `folder`, not yet read from, holds a test
  // project's file.
  static bool holds_test_project(int folder);

  std::string root_;  // as the walk joins paths onto it, with no trailing "/"
  std::filesystem::path root_path_;
  // The folders of the last file asked about, from the root down, and
  // whether each holds tests (it or one above it holds a test project).
  std::optional<fileio::WayDown> way_;
  std::vector<bool> holds_;
};

}  // namespace plugins::csharp
