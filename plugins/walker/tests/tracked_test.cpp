#include "plugins/walker/tracked.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Paths as a walk joins them, against the files git tracks below /r: a file
// is tracked when listed, a folder when a listed path lies below it (or it
// is listed itself, a submodule); names that sort between a folder and its
// contents ("a!b", "a.py" between "a" and "a/") or start alike ("/rr") do
// not mislead the search.
TEST(Tracked, FilesAndTheFoldersThatHoldThem) {
  const api::TrackedFiles files{"/r", {"a!b", "a.py", "a/b.py", "b/c/d.py", "sub", "\xff/x.py"}};
  const struct {
    const char* path;
    bool is_dir;
    bool tracked;
  } cases[] = {
      {"/r/a.py", false, true},     {"/r/a/b.py", false, true},   {"/r/a", true, true},
      {"/r/a", false, false},       {"/r/a!", true, false},       {"/r/a!b", false, true},
      {"/r/b", true, true},         {"/r/b/c", true, true},       {"/r/b/c", false, false},
      {"/r/b/c/d", true, false},    {"/r/b/c/d.py", false, true}, {"/r/c", true, false},
      {"/r/sub", true, true},       {"/r/\xff", true, true},      {"/r/\xfe", true, false},
      {"/r", true, false},          {"/rr/a.py", false, false},   {"/other/a.py", false, false},
      {"/r/", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(plugins::walker::tracked(files, c.path, c.is_dir), c.tracked) << c.path;
}

TEST(Tracked, FolderWrittenWithASlashOrTheRootItself) {
  EXPECT_TRUE(plugins::walker::tracked({"/r/", {"a.py"}}, "/r/a.py", false));
  EXPECT_TRUE(plugins::walker::tracked({"/", {"a.py", "b/c.py"}}, "/a.py", false));
  EXPECT_TRUE(plugins::walker::tracked({"/", {"a.py", "b/c.py"}}, "/b", true));
  EXPECT_FALSE(plugins::walker::tracked({"/", {"a.py"}}, "/", true));
}

}  // namespace
