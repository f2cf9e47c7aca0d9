#include "plugins/languages/python/held_packages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plugins::python::structure::HeldPackages;

// The two layouts that hold a package below another folder than the one
// imports resolve from, and what is no such package: a module directly in a
// src folder, the root's own src and packages, a subpackage, a folder
// without an init file outside src.
TEST(HeldPackages, PackagesBelowSrcFoldersAndTopLevelInitFiles) {
  const struct {
    std::vector<std::string> files;
    HeldPackages held;
  } cases[] = {
      {{"core/src/acme/__init__.py", "core/src/acme/core.py", "util/src/acme/util.py"},
       {{"acme", {"core/src", "util/src"}}}},
      {{"a/b/src/deep/x/y.py", "a/src/mod.py", "src/rootpkg/x.py", "src/top.py"}, {{"deep", {"a/b/src"}}}},
      {{"lib/matplotlib/__init__.py", "lib/matplotlib/sub/__init__.py", "tools/lint/checker/__init__.py"},
       {{"checker", {"tools/lint"}}, {"matplotlib", {"lib"}}}},
      {{"pkg/__init__.py", "pkg/sub/__init__.py", "rootpkg/__init__.py", "loose/mod.py", "__init__.py"}, {}},
      {{"x/src/src/__init__.py"}, {{"src", {"x/src"}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugins::python::structure::held_packages(c.files, "__init__.py"), c.held) << c.files.front();
  }
}

}  // namespace
