#include "cli/pipeline/unreached.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli::pipeline {
namespace {

api::Unreached unreached_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  api::Unreached out;
  for (const auto& [path, why] : entries) out.note(path, why);
  return out;
}

// One line: the count, then the first five by the bytes of their paths,
// each below the analysed folder with its reason, then how many more.
TEST(UnreachedWarning, NamesFiveAndCountsTheRest) {
  EXPECT_EQ(unreached_warning(api::Unreached(), "/t"), std::nullopt);
  EXPECT_EQ(unreached_warning(unreached_of({{"/t/p.py", "a named pipe, not a regular file"}}), "/t"),
            "⚠ the walk cannot reach 1 entry of the tree, which is left out: p.py (a named pipe, not a regular "
            "file)");
  EXPECT_EQ(unreached_warning(unreached_of({{"/t/g", "cannot be listed: Permission denied"},
                                            {"/t/b", "x"},
                                            {"/t/a", "x"},
                                            {"/t/f", "x"},
                                            {"/t/c", "x"},
                                            {"/t/e", "x"},
                                            {"/t/d", "x"},
                                            {"/t/a", "noted twice, kept once"}}),
                              "/t"),
            "⚠ the walk cannot reach 7 entries of the tree, which are left out: a (x), b (x), c (x), d (x), e (x) "
            "and 2 more");
}

// The analysed folder itself is ".", a path elsewhere (the global excludes
// file) is shown whole, bytes that are no UTF-8 and controls are written
// out, and a long path shows its two ends.
TEST(UnreachedWarning, ShowsEachPathSoItCanBeFound) {
  const std::string deep = std::string(300, 'd') + "/end.py";
  const struct {
    std::string path;
    std::string dir;
    std::string shown;
  } cases[] = {
      {"/t", "/t", "."},
      {"/home/u/.config/git/ignore", "/t", "/home/u/.config/git/ignore"},
      {"/tt/a.py", "/t", "/tt/a.py"},
      {"/a.py", "/", "a.py"},
      {"/t/bad\xfe\n.py", "/t", "bad\\xfe\\n.py"},
      {"/t/" + deep, "/t", std::string(119, 'd') + "…" + deep.substr(deep.size() - 120)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unreached_warning(unreached_of({{c.path, "why"}}), c.dir),
              "⚠ the walk cannot reach 1 entry of the tree, which is left out: " + c.shown + " (why)")
        << c.path;
  }
}

// The user's own files (the global excludes file, unreadable for the user
// the run is made as) are said apart from the tree's entries, whole.
TEST(UnreachedWarning, SaysTheUsersOwnFilesApart) {
  api::Unreached unreached;
  EXPECT_EQ(users_files_warning(unreached), std::nullopt);
  unreached.note_users("/home/u/.config/git/ignore", "cannot be read, so its rules do not apply: Permission denied");
  EXPECT_EQ(unreached_warning(unreached, "/home/u"), std::nullopt);
  EXPECT_EQ(users_files_warning(unreached),
            "⚠ the walk cannot read 1 file of the user's own, not of the tree: /home/u/.config/git/ignore (cannot be "
            "read, so its rules do not apply: Permission denied)");
}

}  // namespace
}  // namespace cli::pipeline
