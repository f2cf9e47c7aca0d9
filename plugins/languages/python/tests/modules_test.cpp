/*
 * Tests how files under the root "/w" map to dotted module names, and how module_index builds the
 * name-to-file map from a listed walk.
 */
#include "plugins/languages/python/modules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using plugins::python::file_to_module_path;

TEST(PythonModulePath, JoinsComponentsWithDots) {
  struct Case {
    const char* relative;
    std::optional<std::string> dotted;
  };
  const Case cases[] = {
      {"pkg/sub/mod.py", "pkg.sub.mod"},
      {"pkg/__init__.py", "pkg"},
      {"pkg/sub/__init__.py", "pkg.sub"},
      {"top.py", "top"},
      {"my-app/x.py", "my-app.x"},
      {"a.b/c.py", "a.b.c"},
      {"archive.tar.py", "archive.tar"},
      {"__init__.py", std::nullopt},
      {"pkg/data.txt", std::nullopt},
      {"bad\xff/m.py", "bad\xEF\xBF\xBD.m"},
  };
  // A fixed "/w/" prefix is joined onto each relative path. A byte that is not UTF-8 comes back as
  // U+FFFD.
  for (const Case& c : cases) {
    EXPECT_EQ(file_to_module_path("/w", std::string("/w/") + c.relative), c.dotted) << c.relative;
  }
  // A file outside the root has no module path.
  EXPECT_EQ(file_to_module_path("/w", "/elsewhere/a.py"), std::nullopt);
}

TEST(PythonModuleIndex, ALaterFileWithTheSameNameWins) {
  // The walk lists pkg.py before pkg/__init__.py.
  const std::vector<std::string> files{"/w/__init__.py", "/w/pkg.py", "/w/pkg/__init__.py", "/w/pkg/a.py",
                                       "/w/notes.txt"};
  const auto index = plugins::python::structure::module_index(files, "/w");
  // The map has two entries because "/w/__init__.py" and notes.txt give no module.
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at("pkg"), "/w/pkg/__init__.py");
  EXPECT_EQ(index.at("pkg.a"), "/w/pkg/a.py");
}

}  // namespace
