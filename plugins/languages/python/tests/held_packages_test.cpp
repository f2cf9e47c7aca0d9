#include "plugins/languages/python/held_packages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plugins::python::structure::HeldModules;
using HeldNames = std::vector<std::string>;

// Where imports start (src folders that are no package, folders with a
// marker; not the analysed folder nor its src) and which modules each
// holds: a sub-package of a namespace package is no top-level package, and
// a folder of a package is no root whatever its name.
TEST(HeldModules, RootsAreSrcFoldersAndMarkedFoldersAlone) {
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> markers;
    std::string module;
    HeldNames folders;
  } cases[] = {
      // Two distributions of one namespace.
      {{"core/src/acme/__init__.py", "core/src/acme/core.py", "util/src/acme/util.py"}, {}, "acme",
       {"core/src"}},
      {{"core/src/acme/__init__.py", "util/src/acme/util.py"}, {}, "acme.util", {"util/src"}},
      // PEP 420: no init file above the sub-package, which is no package of
      // its own name.
      {{"plugin/src/acme/ext/django/__init__.py", "plugin/src/acme/ext/core.py"}, {}, "acme.ext.django",
       {"plugin/src"}},
      {{"plugin/src/acme/ext/django/__init__.py"}, {}, "django", {}},
      {{"plugin/src/acme/ext/django/__init__.py"}, {}, "ext.django", {}},
      // A namespace folder defines no module: no file, nothing held.
      {{"plugin/src/acme/ext/core.py"}, {}, "acme.ext", {}},
      // A marker makes its folder a root, beside its src.
      {{"tools/lint/checker/__init__.py", "tools/lint/setup.py"}, {"tools/lint"}, "checker", {"tools/lint"}},
      {{"dist/src/pkg/__init__.py"}, {"dist"}, "src.pkg", {"dist"}},
      {{"dist/src/pkg/__init__.py"}, {"dist"}, "pkg", {"dist/src"}},
      // Without a marker a folder is no root; the analysed folder and its
      // own src are where the graph resolves from.
      {{"lib/matplotlib/__init__.py"}, {}, "matplotlib", {}},
      {{"src/rootpkg/x.py", "top.py"}, {}, "rootpkg.x", {}},
      // A src folder that is a package is none.
      {{"a/src/__init__.py", "a/src/m.py"}, {}, "m", {}},
      {{"a/b/src/deep/x/y.py", "c/src/mod.py"}, {}, "deep.x.y", {"a/b/src"}},
      {{"a/b/src/deep/x/y.py", "c/src/mod.py"}, {}, "mod", {"c/src"}},
      // The same module in several roots, each named once.
      {{"x/src/m.py", "x/src/m/__init__.py", "y/src/m.py"}, {}, "m", {"x/src", "y/src"}},
  };
  for (const auto& c : cases) {
    const HeldModules held(c.files, c.markers);
    EXPECT_EQ(held.holds(c.module), !c.folders.empty()) << c.files.front() << " " << c.module;
    EXPECT_EQ(held.folders(c.module), c.folders) << c.files.front() << " " << c.module;
  }
  const std::vector<std::string> rootless = {"pkg/__init__.py", "loose/mod.py", "src/top.py"};
  EXPECT_TRUE(HeldModules(rootless, {}).empty());
}

// A folder a distribution's build settings name is a root beside its
// marker's folder, but for one the analysed folder resolves from itself.
TEST(HeldModules, FoldersBuildSettingsNameAreRoots) {
  const std::vector<std::string> files = {"core-ext/python/core_ext/__init__.py", "core-ext/python/core_ext/_types.py",
                                          "core-ext/examples/demo.py", "lib/app/__init__.py"};
  const std::vector<std::string> markers = {"core-ext"};
  const std::vector<std::string> named = {"core-ext/python"};
  const HeldModules held(files, markers, named);
  EXPECT_EQ(held.folders("core_ext._types"), HeldNames{"core-ext/python"});
  EXPECT_EQ(held.folders("python.core_ext"), HeldNames{"core-ext"});
  EXPECT_FALSE(held.holds("app"));
  EXPECT_FALSE(HeldModules(files, markers).holds("core_ext"));

  const std::vector<std::string> own = {"lib"};
  const std::vector<std::string> named_and_own = {"core-ext/python", "lib"};
  const HeldModules resolved(files, markers, named_and_own, own);
  EXPECT_TRUE(resolved.holds("core_ext"));
  EXPECT_FALSE(resolved.holds("app"));
  EXPECT_TRUE(HeldModules(files, {}, own).holds("app"));
}

}  // namespace
