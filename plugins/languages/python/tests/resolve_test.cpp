/*
 * Tests Python import resolution against a fixed index that maps dotted module names to file ids.
 * `resolve` takes the imported module text, the imported names and the importer (its dotted name,
 * and whether it is a package's init file), and returns the candidate files in order: each name
 * found as a submodule first, then the base module, each file only once. `lookup` finds an exact
 * dotted name or gives null.
 */
#include "plugins/languages/python/resolve.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plugins::python::imports::Importer;
using plugins::python::imports::resolve;
using Names = std::vector<std::string>;
using Found = std::vector<std::string_view>;

// Node ids are the dotted names' files, spelled short.
const plugins::python::structure::ModuleIndex kIndex{
    {"pkg", "pkg/__init__.py"},         {"pkg.x", "pkg/x.py"},
    {"pkg.mod", "pkg/mod.py"},          {"pkg.a", "pkg/a.py"},
    {"pkg.y", "pkg/y.py"},              {"pkg.util", "pkg/util/__init__.py"},
    {"pkg.util.z", "pkg/util/z.py"},    {"pkg.sub", "pkg/sub/__init__.py"},
    {"pkg.sub.mod", "pkg/sub/mod.py"},  {"pkg.sub.deep", "pkg/sub/deep/__init__.py"},
    {"x", "x.py"},                      {"q", "q.py"},
    {"top", "top.py"},
};

// `where` labels a case in failure output; `importer` is the module doing the import; `found` is
// the expected ids, in order.
struct Case {
  const char* where;
  const char* module;
  Names names;
  Importer importer;
  Found found;
};

TEST(PythonResolve, FindsEveryCandidateInOrder) {
  const Case cases[] = {
      {"absolute module", "pkg.x", {}, {"top"}, {"pkg/x.py"}},
      {"only the full name", "pkg.missing", {}, {"top"}, {}},
      {"names before the base", "pkg", {"a", "b"}, {"top"}, {"pkg/a.py", "pkg/__init__.py"}},
      {"wildcard", "x", {}, {"top"}, {"x.py"}},
      {"one dot in a module", ".", {"x"}, {"pkg.mod"}, {"pkg/x.py", "pkg/__init__.py"}},
      {"itself", ".", {"mod"}, {"pkg.mod"}, {"pkg/mod.py", "pkg/__init__.py"}},
      {"two dots", "..", {"y"}, {"pkg.sub.mod"}, {"pkg/y.py", "pkg/__init__.py"}},
      {"two dots and a rest", "..util", {"z"}, {"pkg.sub.mod"}, {"pkg/util/z.py", "pkg/util/__init__.py"}},
      {"more dots than levels", "...", {"q"}, {"top"}, {"q.py"}},
      {"relative, nothing there", ".", {"missing"}, {"pkg.mod"}, {"pkg/__init__.py"}},
      {"relative module missing", ".missing", {"f"}, {"pkg.mod"}, {}},
      {"same file twice", "pkg", {"x", "x"}, {"top"}, {"pkg/x.py", "pkg/__init__.py"}},
      // In a package init file one dot is the package itself.
      {"init, one dot", ".", {"x"}, {"pkg", true}, {"pkg/x.py", "pkg/__init__.py"}},
      {"init, one dot and a rest", ".util", {"z"}, {"pkg", true}, {"pkg/util/z.py", "pkg/util/__init__.py"}},
      {"init, two dots", "..", {"y"}, {"pkg.sub", true}, {"pkg/y.py", "pkg/__init__.py"}},
      {"init, deeper", "...", {"mod"}, {"pkg.sub.deep", true}, {"pkg/mod.py", "pkg/__init__.py"}},
      {"init, above the top", "..", {"x"}, {"pkg", true}, {"x.py"}},
      {"empty module", "", {}, {"top"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve(c.module, c.names, c.importer, kIndex), c.found) << c.where;
  }
}

TEST(PythonResolve, LooksUpExactNamesOnly) {
  // Matching is case-sensitive and keeps a trailing dot, so "PKG" and "pkg." both miss.
  EXPECT_EQ(plugins::python::imports::lookup("PKG", kIndex), nullptr);
  EXPECT_EQ(plugins::python::imports::lookup("pkg.", kIndex), nullptr);
  ASSERT_NE(plugins::python::imports::lookup("pkg", kIndex), nullptr);
}

}  // namespace
