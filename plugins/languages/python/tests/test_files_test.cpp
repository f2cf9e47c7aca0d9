/*
 * Tests py_is_test_path, which looks only at the path below the root. A file counts as a test when
 * it sits under a "tests" or "test" folder, or is named conftest.py, or is a .py file whose name
 * has a "test_" prefix or a "_test" suffix. Matching is case-sensitive, and a backslash splits the
 * path like "/".
 */
#include "plugins/languages/python/test_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using plugins::python::py_is_test_path;

TEST(PythonTestFiles, MarksTestDirectoriesNamesPrefixesAndSuffixes) {
  struct Case {
    const char* relative;
    bool test;
  };
  const Case cases[] = {
      {"tests/test_api.py", true},
      {"pkg/test/helpers.py", true},
      {"a/tests/b/c.py", true},
      {"pkg/testing/helpers.py", false},
      {"pkg/contest.py", false},
      {"conftest.py", true},
      {"deep/pkg/conftest.py", true},
      {"test_utils.py", true},
      {"pkg/test_models.py", true},
      {"test_data.txt", false},  // the prefix counts only with a source extension
      {"test.py", false},
      {"utils_test.py", true},
      {"utils_tests.py", false},
      {"Test_utils.py", false},
      {"Tests/a.py", false},
      {"a\\tests\\b.py", true},  // a backslash in a name splits like "/"
      {"app.py", false},
  };
  for (const Case& c : cases) {
    // Each relative path is put under "/w" and judged against that root.
    EXPECT_EQ(py_is_test_path(std::string("/w/") + c.relative, "/w"), c.test) << c.relative;
  }
}

// The root's own folders do not count: with root /tmp/tests, app.py is no test, but a tests folder
// below it is. A path outside the root is never a test.
TEST(PythonTestFiles, OnlyThePathBelowTheRootCounts) {
  EXPECT_FALSE(py_is_test_path("/tmp/tests/app.py", "/tmp/tests"));
  EXPECT_TRUE(py_is_test_path("/tmp/tests/tests/app.py", "/tmp/tests"));
  EXPECT_FALSE(py_is_test_path("/elsewhere/tests/app.py", "/w"));
}

}  // namespace
