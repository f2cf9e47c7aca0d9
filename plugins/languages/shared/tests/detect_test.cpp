/*
 * Tests the two ways a language is detected under a root. One way reads marker names from the TOML
 * table, and the other walks the tree for a source file with a listed extension. The marker cases
 * share one temporary tree that holds a file setup.cfg and a directory go.mod. The walk cases
 * build files into a fresh tree in each test and vary the skip-tests switch and the test rule.
 */
#include "plugins/languages/shared/detect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using plugins::shared::detect_by_markers;
using plugins::shared::detect_by_walk;
using plugins::shared::SourceSet;

// An empty text parses to an empty table, so the last case has no detect_markers key at all.
toml::table markers(const std::string& toml_text) { return toml::parse(toml_text); }

TEST(SharedDetectByMarkers, AnswersByTheFirstMarkerThatExists) {
  shared_test::TempTree tree;
  tree.file("setup.cfg");
  tree.dir("go.mod");
  struct Case {
    const char* table;
    bool detected;
  };
  const Case cases[] = {
      {R"(detect_markers = ["pyproject.toml", "setup.cfg"])", true},
      {R"(detect_markers = ["pyproject.toml"])", false},
      {R"(detect_markers = [1, "setup.cfg"])", true},        // non-strings are skipped
      {R"(detect_markers = "setup.cfg")", false},            // a plain string is no list
      {R"(detect_markers = ["go.mod"])", true},              // a directory counts
      {R"(detect_markers = [])", false},
      {"", false},
  };
  // The table text is streamed on failure so the failing case is named.
  for (const Case& c : cases) EXPECT_EQ(detect_by_markers(markers(c.table), tree.root()), c.detected) << c.table;
}

TEST(SharedDetectByMarkers, AMissingRootDetectsNothing) {
  // A root that does not exist gives false, not an error.
  EXPECT_FALSE(detect_by_markers(markers(R"(detect_markers = ["a"])"), "/nonexistent/vorlix/root"));
}

// The test rule of the walk cases treats any path containing a /tests/ segment as a test file; the
// second parameter is ignored.
bool is_test(std::string_view path, const std::filesystem::path&) {
  return path.find("/tests/") != std::string_view::npos;
}

class SharedDetectByWalk : public ::testing::Test {
 protected:
  bool detect(bool skip_tests, plugins::shared::TestRule rule = is_test) const {
    api::WalkOptions walk;
    walk.tests = skip_tests;
    return detect_by_walk(tree.root(), SourceSet{skip, extensions}, walk, rule);
  }

  shared_test::TempTree tree;
  // Directories named vendor are pruned from the walk, and only .cs files count as sources.
  std::vector<std::string> skip{"vendor"};
  std::vector<std::string> extensions{"cs"};
};

TEST_F(SharedDetectByWalk, FindsASourceFileAnywhereBelowTheRoot) {
  EXPECT_FALSE(detect(true));
  tree.file("README.md");
  EXPECT_FALSE(detect(true));
  tree.file("src/deep/App.cs");
  EXPECT_TRUE(detect(true));
}

TEST_F(SharedDetectByWalk, PrunedDirectoriesDoNotCount) {
  tree.file("vendor/Lib.cs");
  EXPECT_FALSE(detect(true));
}

TEST_F(SharedDetectByWalk, TestFilesCountOnlyWithTheSkipTestsSwitchOff) {
  tree.file("tests/AppTest.cs");
  EXPECT_FALSE(detect(true));
  EXPECT_TRUE(detect(false));
  // With a null test rule no file is a test file, so it counts even with the switch on.
  EXPECT_TRUE(detect(true, nullptr));  // a language without a test rule
}

}  // namespace
