/*
 * Checks go_is_test_path against paths under the root "/w/mod". A test path is a "_test.go" name
 * in exact case, or anything at or below a component named exactly "testdata". The root itself and
 * paths outside it are not test paths.
 */
#include "plugins/languages/go/test_files.hpp"

#include <gtest/gtest.h>

namespace {

TEST(GoTestFiles, TestDirectoriesAndSuffixes) {
  const std::filesystem::path root = "/w/mod";
  const struct {
    const char* path;
    bool test;
  } cases[] = {
      {"/w/mod/cmd/server/main_test.go", true},
      {"/w/mod/cmd/server/main.go", false},
      {"/w/mod/main_test.go.bak", false},
      {"/w/mod/x/testdata/gen.go", true},
      {"/w/mod/testdata", true},
      {"/w/mod/x/TestData/a.go", false},
      {"/w/mod/x/testdata2/a.go", false},
      {"/w/mod/x/Main_Test.go", false},
      {"/w/mod/testdata\\gen.go", true},  // the backslash reads as "/"
      {"/w/other/main_test.go", false},   // not under the root
      {"/w/mod", false},
  };
  // EXPECT_EQ keeps going after a mismatch, and each message prints its path, so one run reports
  // every failing case.
  for (const auto& c : cases) EXPECT_EQ(plugins::go::go_is_test_path(c.path, root), c.test) << c.path;
}

}  // namespace
