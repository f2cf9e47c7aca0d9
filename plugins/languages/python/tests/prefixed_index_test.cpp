#include "plugins/languages/python/prefixed_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plugins::python::imports::PrefixedIndex;
using PrefixNames = std::vector<std::string>;
using PrefixFound = std::vector<std::string_view>;

// Modules below three folders where imports also start, one inside another
// ("lib" and "lib/vendor"), and one beside them at the root.
const plugins::python::structure::ModuleIndex kPrefixedModules{
    {"src.app", "src/app/__init__.py"},     {"src.app.cli", "src/app/cli.py"},
    {"lib.app", "lib/app/__init__.py"},     {"lib.app.web", "lib/app/web.py"},
    {"lib.tools", "lib/tools.py"},          {"lib.vendor.six", "lib/vendor/six.py"},
    {"lib.vendor.tools", "lib/vendor/tools.py"}, {"python.core", "python/core.py"},
    {"python.core.io", "python/core/io.py"}, {"other", "other.py"},
};

// An absolute import takes the files below the first prefix, in the order
// given, that gives any, as `resolve` finds them there: its names before
// the module, each file once; a later prefix adds nothing, even for a name
// the first lacks.
TEST(PythonPrefixedIndex, TheFirstPrefixThatGivesAnyFileWins) {
  const PrefixedIndex index(kPrefixedModules, PrefixNames{"src.", "lib.", "lib.vendor.", "python."});
  const struct {
    const char* module;
    PrefixNames names;
    PrefixFound found;
  } cases[] = {
      {"app", {}, {"src/app/__init__.py"}},
      {"app", {"cli", "web"}, {"src/app/cli.py", "src/app/__init__.py"}},
      {"app.web", {}, {"lib/app/web.py"}},
      {"tools", {}, {"lib/tools.py"}},
      {"vendor.six", {}, {"lib/vendor/six.py"}},
      {"six", {}, {"lib/vendor/six.py"}},
      {"core", {"io", "missing"}, {"python/core/io.py", "python/core.py"}},
      {"missing", {}, {}},
      {"other", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(index.resolve(c.module, c.names, {"top"}), c.found) << c.module;

  // The order of the prefixes decides.
  const PrefixedIndex reversed(kPrefixedModules, PrefixNames{"lib.vendor.", "lib."});
  EXPECT_EQ(reversed.resolve("tools", {}, {"top"}), (PrefixFound{"lib/vendor/tools.py"}));
  EXPECT_TRUE(PrefixedIndex(kPrefixedModules, {}).empty());
  EXPECT_EQ(PrefixedIndex(kPrefixedModules, {}).resolve("app", {}, {"top"}), PrefixFound{});
}

}  // namespace
