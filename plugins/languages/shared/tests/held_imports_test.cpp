#include "plugins/languages/shared/held_imports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/log_lines.hpp"

namespace {

// The example is the first by path and line, and its key goes with it;
// the tail follows its text.
TEST(HeldImports, TheExampleKeepsItsKey) {
  plugins::shared::HeldImports held;
  EXPECT_EQ(shared_test::logged_while([&] { held.warn("py", "one", "many", "/r", "tail"); }), "");
  const struct {
    const char* file;
    std::uint32_t line;
    const char* key;
  } counted[] = {{"/r/b.py", 3, "b"}, {"/r/a.py", 9, "a9"}, {"/r/a.py", 2, "a2"}, {"/r/c.py", 1, "c"}};
  for (const auto& one : counted) {
    if (held.count_as_example(one.file, one.line)) held.describe(std::string("imports ") + one.key, one.key);
  }
  EXPECT_EQ(held.size(), 4u);
  EXPECT_EQ(held.key(), "a2");
  EXPECT_EQ(shared_test::logged_while([&] { held.warn("py", "one", "many", "/r", "a2 lies in x"); }),
            "⚠ py: 4 many, e.g. a.py:2 imports a2; a2 lies in x\n");
}

// At most three folders are named, the rest counted; their control
// characters are escaped.
TEST(HeldImports, FolderLists) {
  const struct {
    std::vector<std::string> folders;
    const char* shown;
  } cases[] = {
      {{}, ""},
      {{"core/src"}, "core/src"},
      {{"a/src", "b/src", "c/src"}, "a/src, b/src, c/src"},
      {{"a", "b", "c", "d", "e"}, "a, b, c and 2 more"},
      {{"bad\nname"}, "bad\\nname"},
  };
  for (const auto& c : cases) EXPECT_EQ(plugins::shared::folder_list(c.folders), c.shown);
}

}  // namespace
