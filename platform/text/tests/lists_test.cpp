// Lists of texts as messages write them, and the folder of a path.
#include "platform/text/lists.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/folder.hpp"

namespace {

// Each case gives the named texts, the total they come from, the word before the last text, and
// the list expected.
TEST(Lists, AllNamedOrTheFirstAndHowManyMore) {
  const struct {
    std::vector<std::string> named;
    std::size_t total;
    std::string last;
    std::string listed;
  } cases[] = {
      {{}, 0, ", ", ""},
      {{"a"}, 1, " and ", "a"},
      {{"a", "b"}, 2, " and ", "a and b"},
      {{"a", "b", "c"}, 3, " or ", "a, b or c"},
      {{"a", "b", "c"}, 3, ", ", "a, b, c"},
      // Cut: every named text is joined by ", ", whatever `last`.
      {{"a", "b", "c"}, 5, " and ", "a, b, c and 2 more"},
      {{"a"}, 2, ", ", "a and 1 more"},
      // A total below the named count names them all.
      {{"a", "b"}, 1, " and ", "a and b"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::listed(c.named, c.total, c.last), c.listed) << c.listed;
}

// Only n == 1 takes the singular, so zero takes the plural: "0 files".
TEST(Lists, ACountTakesTheWordOfItsNumber) {
  EXPECT_EQ(text::counted(0, "file", "files"), "0 files");
  EXPECT_EQ(text::counted(1, "file", "files"), "1 file");
  EXPECT_EQ(text::counted(2, "metric has", "metrics have"), "2 metrics have");
}

// Each text is escaped on its own, so the result matches escaping each text and joining them
// plainly.
TEST(Lists, TheEscapedFormEscapesEachTextAlone) {
  const std::vector<std::string> named = {"a\nb", "c\x1b", "d"};
  EXPECT_EQ(text::listed_escaped(named, 3, " and "), text::escape_controls("a\nb") + ", " +
                                                         text::escape_controls("c\x1b") + " and d");
  // One named text out of 3 is a cut list, so the default `last` is never used and the rest is
  // counted: " and 2 more".
  EXPECT_EQ(text::listed_escaped(std::span(named).first(1), 3), text::escape_controls("a\nb") + " and 2 more");
}

// The folder is the text before the last '/', and it is empty when there is none. A root-level
// "/x" gives "", not "/".
TEST(Lists, TheFolderOfAPath) {
  const struct {
    std::string_view path;
    std::string_view folder;
  } cases[] = {
      {"a/b/c.py", "a/b"}, {"c.py", ""}, {"", ""}, {"a/", "a"}, {"/x", ""}, {"/r/a/x.h", "/r/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::folder_of(c.path), c.folder) << c.path;
}

}  // namespace
