/*
 * Tests relative_text, which gives a path's text below a root or nothing, and file_name, which
 * gives the last path component.
 */
#include "plugins/languages/shared/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using plugins::shared::file_name;
using plugins::shared::relative_text;

TEST(SharedRelativeText, TakesThePathBelowTheRoot) {
  struct Case {
    const char* path;
    const char* root;
    std::optional<std::string> relative;
  };
  // A trailing slash or a "." root still works, backslashes become slashes, and a byte that is not
  // valid UTF-8 becomes U+FFFD. A path equal to the root, or one that only shares its prefix, has
  // no relative text.
  const Case cases[] = {
      {"/w/pkg/a.py", "/w", "pkg/a.py"},
      {"/w/pkg/a.py", "/w/", "pkg/a.py"},
      {"./a.py", ".", "a.py"},
      {"/tests/app.py", "/tests", "app.py"},
      {"/w/a\\tests\\b.py", "/w", "a/tests/b.py"},
      {"/w/bad\xff.py", "/w", "bad\xEF\xBF\xBD.py"},
      {"/wx/a.py", "/w", std::nullopt},      // a sibling sharing the root's prefix
      {"/other/a.py", "/w", std::nullopt},
      {"/w", "/w", std::nullopt},
      {"/w/", "/w", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relative_text(c.path, c.root), c.relative) << c.path << " under " << c.root;
  }
}

TEST(SharedFileName, IsTheLastComponent) {
  EXPECT_EQ(file_name("a/b/c.py"), "c.py");
  EXPECT_EQ(file_name("c.py"), "c.py");
  // A trailing slash leaves an empty last component.
  EXPECT_EQ(file_name("a/"), "");
}

}  // namespace
