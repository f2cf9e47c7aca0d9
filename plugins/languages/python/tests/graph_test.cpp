#include "plugins/languages/python/graph.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/log_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using shared_test::Lines;

// Builds the graph of a temporary tree and shows it with paths relative to
// the tree: nodes as "id kind name attributes", edges as "source > target @line".
class PythonGraph : public ::testing::Test {
 protected:
  error::Result<api::FileGraph> build(bool skip_tests = true) const {
    return plugins::python::structure::build(tree.root(), skip_tests, plugins::walker::Switches{});
  }

  Lines nodes(const api::FileGraph& graph) const { return lines.nodes(graph); }
  Lines edges(const api::FileGraph& graph) const { return lines.edges(graph); }

  Lines edges_of(bool skip_tests = true) const {
    const auto graph = build(skip_tests);
    EXPECT_TRUE(graph) << graph.error().message();
    return graph ? edges(*graph) : Lines{};
  }

  shared_test::TempTree tree;
  shared_test::GraphLines lines{tree.root()};
};

TEST_F(PythonGraph, FileAndExternalNodes) {
  tree.file("app.py", "import os\nimport numpy.linalg as la\n");
  tree.file("pkg/__init__.py");
  tree.file("pkg/_impl.py", "import os\n");
  tree.file("pkg/__secret.py");
  tree.file("pkg/__main__.py");
  tree.file("pkg/_.py");
  tree.file("_pkg/__init__.py");
  tree.file("__init__.py", "import ignored\n");
  tree.file("notes.txt", "import os\n");
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(nodes(*graph), (Lines{
                               "_pkg/__init__.py file __init__.py loc=1 visibility=restricted",
                               "app.py file app.py loc=3 visibility=public",
                               "ext:os external os external=true",
                               "ext:numpy external numpy external=true",
                               "pkg/_.py file _.py loc=1 visibility=restricted",
                               "pkg/__init__.py file __init__.py loc=1 visibility=public",
                               "pkg/__main__.py file __main__.py loc=1 visibility=restricted",
                               "pkg/__secret.py file __secret.py loc=1 visibility=private",
                               "pkg/_impl.py file _impl.py loc=2 visibility=restricted",
                           }));
  EXPECT_EQ(edges(*graph), (Lines{"app.py > ext:os @1", "app.py > ext:numpy @2", "pkg/_impl.py > ext:os @1"}));
}

TEST_F(PythonGraph, AbsoluteImportsOfProjectModules) {
  tree.file("main.py",
            "import pkg.mod\n"
            "import pkg.missing\n"
            "from pkg import a, b\n"
            "from pkg.mod import *\n"
            "from __future__ import annotations\n");
  tree.file("pkg/__init__.py");
  tree.file("pkg/a.py");
  tree.file("pkg/mod.py");
  EXPECT_EQ(edges_of(), (Lines{
                            "main.py > pkg/mod.py @1",
                            "main.py > ext:pkg @2",  // only the full dotted name is looked up
                            "main.py > pkg/a.py @3",
                            "main.py > pkg/__init__.py @3",
                            "main.py > pkg/mod.py @4",
                        }));
}

TEST_F(PythonGraph, RelativeImportsAtSeveralDepths) {
  tree.file("x.py");
  tree.file("pkg/__init__.py", "from . import x\nfrom .util import z\nfrom .. import x\n");
  tree.file("pkg/x.py");
  tree.file("pkg/mod.py", "from . import x\nfrom . import mod\nfrom . import missing\nfrom .missing import f\n");
  tree.file("pkg/util/__init__.py");
  tree.file("pkg/util/z.py");
  tree.file("pkg/sub/mod.py", "from .. import x\nfrom ..util import z\nfrom ...x import q\n");
  EXPECT_EQ(edges_of(), (Lines{
                            // In the package init file one dot is the package itself:
                            // pkg.x, then pkg (itself, no edge); pkg.util.z, then pkg.util.
                            "pkg/__init__.py > pkg/x.py @1",
                            "pkg/__init__.py > pkg/util/z.py @2",
                            "pkg/__init__.py > pkg/util/__init__.py @2",
                            "pkg/__init__.py > x.py @3",
                            "pkg/mod.py > pkg/x.py @1",
                            "pkg/mod.py > pkg/__init__.py @1",
                            "pkg/mod.py > pkg/__init__.py @2",  // itself skipped, the package kept
                            "pkg/mod.py > pkg/__init__.py @3",
                            "pkg/sub/mod.py > pkg/x.py @1",
                            "pkg/sub/mod.py > pkg/__init__.py @1",
                            "pkg/sub/mod.py > pkg/util/z.py @2",
                            "pkg/sub/mod.py > pkg/util/__init__.py @2",
                            "pkg/sub/mod.py > x.py @3",
                        }));
}

// A relative import that finds nothing gives no edge, and is counted, with
// the first by path and line as the example.
TEST_F(PythonGraph, ARelativeImportThatFindsNothingIsDropped) {
  tree.file("lone/mod.py", "from . import missing\nfrom .missing import f, g\n");
  tree.file("lone/b.py", "import os\nfrom .gone import *\n");
  const std::string log = shared_test::logged_while([&] {
    const auto graph = build();
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->nodes.size(), 3u);
    EXPECT_EQ(edges(*graph), (Lines{"lone/b.py > ext:os @1"}));
  });
  EXPECT_EQ(log,
            "⚠ python: 3 relative imports find no module of the tree and give no edge, e.g. lone/b.py:2 from .gone "
            "import *\n");
  tree.file("lone/b.py", "\n\n\nfrom .mod import x\n");
  EXPECT_EQ(shared_test::logged_while([&] { EXPECT_TRUE(build()); }),
            "⚠ python: 2 relative imports find no module of the tree and give no edge, e.g. lone/mod.py:1 from . "
            "import missing\n");
}

// An absolute import of a module the tree keeps below another folder where
// imports start (a distribution's src) becomes an external node as before,
// and is counted in one warning naming the folders that hold the example's
// module. A package in a folder that is no such root (tools/, which holds
// no marker) is none, and an import of a module no root holds says nothing.
TEST_F(PythonGraph, ImportsOfPackagesKeptBelowOtherFoldersAreCounted) {
  tree.file("pyproject.toml");
  tree.file("scripts/run.py", "import acme.core\nimport tool\n");
  tree.file("core/src/acme/__init__.py");
  tree.file("core/src/acme/core.py", "from acme.util import helper\nimport os\n");
  for (const char* dist : {"util", "x", "y", "z"}) tree.file(std::string(dist) + "/src/acme/util.py");
  tree.file("tools/tool/__init__.py");
  tree.file("tests/src/testpkg/a.py");
  tree.file("app.py", "import testpkg\n");
  const std::string log = shared_test::logged_while([&] {
    const auto graph = build();
    ASSERT_TRUE(graph);
    EXPECT_EQ(edges(*graph), (Lines{"app.py > ext:testpkg @1", "core/src/acme/core.py > ext:acme @1",
                                    "core/src/acme/core.py > ext:os @2", "scripts/run.py > ext:acme @1",
                                    "scripts/run.py > ext:tool @2"}));
  });
  EXPECT_EQ(log,
            "⚠ python: 2 imports become external nodes though the tree holds their module, e.g. "
            "core/src/acme/core.py:1 imports \"acme.util\"; \"acme.util\" lies in util/src, x/src, y/src and 1 "
            "more, and imports resolve from the analysed folder and its src alone: analyse each distribution from its "
            "own folder, where the imports of its own modules give edges\n");

  tree.file("src/acme/__init__.py");
  tree.file("tools/tool/__init__.py", "");
  tree.file("scripts/run.py", "import acme.gone\n");
  tree.file("core/src/acme/core.py");
  EXPECT_EQ(shared_test::logged_while([&] { EXPECT_TRUE(build()); }), "");
}

// A distribution whose build settings name the folder of its packages
// (maturin's python-source, setuptools' package-dir) keeps them there: its
// imports from the root become external nodes, counted in the one warning,
// which names that folder.
TEST_F(PythonGraph, ImportsOfPackagesInFoldersBuildSettingsNameAreCounted) {
  tree.file("pyproject.toml", "[project]\nname = \"monorepo\"\n");
  tree.file("app/models.py", "import core_ext\nfrom core_ext.schema import S\nfrom toolkit import run\n");
  tree.file("core-ext/pyproject.toml", "[tool.maturin]\npython-source = \"python\"\n");
  tree.file("core-ext/python/core_ext/__init__.py");
  tree.file("core-ext/python/core_ext/schema.py");
  tree.file("tools/pyproject.toml", "[tool.setuptools]\npackage-dir = {\"\" = \"source\"}\n");
  tree.file("tools/source/toolkit.py");
  const std::string log = shared_test::logged_while([&] {
    const auto graph = build();
    ASSERT_TRUE(graph);
    EXPECT_EQ(edges(*graph), (Lines{"app/models.py > ext:core_ext @1", "app/models.py > ext:core_ext @2",
                                    "app/models.py > ext:toolkit @3"}));
  });
  EXPECT_EQ(log,
            "⚠ python: 3 imports become external nodes though the tree holds their module, e.g. app/models.py:1 "
            "imports \"core_ext\"; \"core_ext\" lies in core-ext/python, and imports resolve from the analysed folder "
            "and its src alone: analyse each distribution from its own folder, where the imports of its own modules "
            "give edges\n");

  // The folders the root's own settings name are where the graph resolves
  // from, src among them: the warning names those besides src.
  const struct {
    const char* settings;
    const char* from;
  } own[] = {
      {"[tool.maturin]\npython-source = \"lib\"\n", "the analysed folder, its src and lib alone"},
      {"[tool.setuptools.packages.find]\nwhere = [\"src\", \"lib\", \"app\"]\n",
       "the analysed folder, its src, app and lib alone"},
      {"[tool.hatch.build.targets.wheel]\npackages = [\"src/app\"]\n", "the analysed folder and its src alone"},
  };
  for (const auto& c : own) {
    tree.file("pyproject.toml", c.settings);
    const std::string said = shared_test::logged_while([&] { EXPECT_TRUE(build()); });
    EXPECT_NE(said.find(std::string("imports resolve from ") + c.from + ":"), std::string::npos) << said;
  }
}

// A relative import of a file of the tree that the graph leaves out (a test
// file, a module git ignores) is an edge to it, which ends at no node: only
// the import of no file is counted. Those of a file the project's ignore
// globs take out count for nothing.
TEST_F(PythonGraph, RelativeImportsOfFilesLeftOutAreEdgesToThem) {
  tree.dir(".git/objects");
  tree.dir(".git/refs");
  tree.file(".git/HEAD", "ref: refs/heads/main\n");
  tree.file(".gitignore", "_version.py\n");
  tree.file("pkg/__init__.py", "from ._version import v\nfrom .tests import helpers\nfrom .gone import x\n");
  tree.file("pkg/_version.py");
  tree.file("pkg/tests/helpers.py");
  tree.file("pkg/old/__init__.py", "from .lost import a\nfrom .missing import b\n");
  const std::vector<std::string> ignored = {"pkg/old/**"};
  const std::string log = shared_test::logged_while([&] {
    const auto graph = plugins::python::structure::build(tree.root(), true, plugins::walker::Switches{}, ignored);
    ASSERT_TRUE(graph) << graph.error().message();
    EXPECT_EQ(edges(*graph), (Lines{"pkg/__init__.py > pkg/_version.py @1", "pkg/__init__.py > pkg/tests/helpers.py @2"}));
    ASSERT_EQ(graph->left_out.size(), 1U);
    EXPECT_EQ(graph->left_out[0], (api::LeftOutFile{tree.path("pkg/tests/helpers.py"), api::LeftOutFile::Why::test_file}));
  });
  EXPECT_EQ(log,
            "⚠ python: 1 relative import finds no module of the tree and gives no edge, e.g. pkg/__init__.py:3 from "
            ".gone import x\n");
  EXPECT_NE(shared_test::logged_while([&] { EXPECT_TRUE(build()); }).find("⚠ python: 3 relative imports"),
            std::string::npos);
}

TEST_F(PythonGraph, APackageWinsOverAModuleOfTheSameName) {
  tree.file("util.py");
  tree.file("util/__init__.py");
  tree.file("main.py", "import util\n");
  EXPECT_EQ(edges_of(), (Lines{"main.py > util/__init__.py @1"}));
}

TEST_F(PythonGraph, SourceLayoutKeepsTheProjectsOwnPackages) {
  tree.file("src/pkg/__init__.py", "from pkg.core import run\n");
  tree.file("src/pkg/core.py", "import pkg.helpers\nimport requests\n");
  tree.file("src/pkg/helpers.py", "from pkg import core\n");
  tree.file("tests/test_core.py", "import pkg.core\n");
  EXPECT_EQ(edges_of(false), (Lines{
                                 "src/pkg/__init__.py > src/pkg/core.py @1",
                                 "src/pkg/core.py > src/pkg/helpers.py @1",
                                 "src/pkg/core.py > ext:requests @2",
                                 "src/pkg/helpers.py > src/pkg/core.py @1",
                                 "src/pkg/helpers.py > src/pkg/__init__.py @1",
                                 "tests/test_core.py > src/pkg/core.py @1",
                             }));
}

// A folder the root's build settings name holds the project's own
// packages, as src does: an absolute import that names no module from the
// top is looked up below it (after src), from the package's own files and
// from the examples beside it.
TEST_F(PythonGraph, FoldersTheBuildSettingsNameHoldTheProjectsOwnPackages) {
  tree.file("pyproject.toml", "[tool.maturin]\npython-source = \"python\"\n");
  tree.file("python/core_ext/__init__.py", "from core_ext._types import Schema\n");
  tree.file("python/core_ext/_types.py", "import core_ext\n");
  tree.file("examples/demo.py", "import core_ext\nfrom core_ext import _types, gone\nimport requests\n");
  tree.file("src/only_src.py");
  tree.file("python/only_src.py");
  tree.file("scripts/run.py", "import only_src\n");
  EXPECT_EQ(edges_of(), (Lines{
                            "examples/demo.py > python/core_ext/__init__.py @1",
                            "examples/demo.py > python/core_ext/_types.py @2",
                            "examples/demo.py > python/core_ext/__init__.py @2",
                            "examples/demo.py > ext:requests @3",
                            "python/core_ext/__init__.py > python/core_ext/_types.py @1",
                            "python/core_ext/_types.py > python/core_ext/__init__.py @1",
                            "scripts/run.py > src/only_src.py @1",
                        }));

  // setuptools' folders, each looked up in byte order; one that is not
  // there, or a pyproject.toml that cannot be read, changes nothing.
  tree.file("pyproject.toml", "[tool.setuptools.packages.find]\nwhere = [\"python\", \"absent\"]\n");
  EXPECT_EQ(edges_of()[0], "examples/demo.py > python/core_ext/__init__.py @1");
  tree.file("pyproject.toml", "[tool.setuptools.packages.find\nwhere = [\"python\"]\n");
  EXPECT_EQ(edges_of()[0], "examples/demo.py > ext:core_ext @1");
}

TEST_F(PythonGraph, ASourceDirectoryThatIsAPackageIsNoSourceLayout) {
  tree.file("src/__init__.py");
  tree.file("src/pkg/__init__.py");
  tree.file("main.py", "import pkg\nimport src.pkg\n");
  EXPECT_EQ(edges_of(), (Lines{"main.py > ext:pkg @1", "main.py > src/pkg/__init__.py @2"}));
}

TEST_F(PythonGraph, TestFilesFollowTheSkipTestsSwitch) {
  tree.file("app.py", "import helpers\n");
  tree.file("helpers.py");
  tree.file("tests/test_app.py", "import app\n");
  tree.file("conftest.py", "import app\n");
  tree.file("helpers_test.py", "import helpers\n");
  EXPECT_EQ(edges_of(true), (Lines{"app.py > helpers.py @1"}));
  EXPECT_EQ(edges_of(false), (Lines{
                                 "app.py > helpers.py @1",
                                 "conftest.py > app.py @1",
                                 "helpers_test.py > helpers.py @1",
                                 "tests/test_app.py > app.py @1",
                             }));
}

// An import of a test file left out is an edge to it, which ends at no node
// (the analysis run drops it), and no package either: the test files' names
// are the project's own.
TEST_F(PythonGraph, ImportsOfTestFilesLeftOutAreNoPackage) {
  tree.file("tool.py",
            "import tests.fixtures\n"
            "from tests import fixtures\n"
            "import conftest\n"
            "from shop import shop_test\n"
            "import shop_test\n"
            "import shop.cart\n"
            "import tests.gone\n");
  tree.file("tests/__init__.py");
  tree.file("tests/fixtures.py");
  tree.file("conftest.py");
  tree.file("src/shop/shop_test.py");
  tree.file("src/shop/cart.py");
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(edges(*graph), (Lines{"tool.py > tests/fixtures.py @1", "tool.py > tests/fixtures.py @2",
                                  "tool.py > tests/__init__.py @2", "tool.py > conftest.py @3",
                                  "tool.py > src/shop/shop_test.py @4", "tool.py > ext:shop_test @5",
                                  "tool.py > src/shop/cart.py @6", "tool.py > ext:tests @7"}));
  EXPECT_EQ(nodes(*graph), (Lines{
                               "src/shop/cart.py file cart.py loc=1 visibility=public",
                               "tool.py file tool.py loc=8 visibility=public",
                               "ext:shop_test external shop_test external=true",
                               "ext:tests external tests external=true",
                           }));
}

TEST_F(PythonGraph, AnImportCycleGivesEdgesBothWays) {
  tree.file("a.py", "import b\n");
  tree.file("b.py", "from c import f\n");
  tree.file("c.py", "import a\nimport a\n");
  EXPECT_EQ(edges_of(), (Lines{"a.py > b.py @1", "b.py > c.py @1", "c.py > a.py @1", "c.py > a.py @2"}));
}

TEST_F(PythonGraph, SyntaxErrorsBinaryAndNonUtf8FilesAreStillRead) {
  tree.file("broken.py", "import os\ndef f(:\n  return ]\nimport json\n");
  tree.file("binary.py", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\n\xff\xfe\x00\x01", 16));
  tree.file("latin.py", "# caf\xe9\nimport sys\ns = '\xe9t\xe9'\n");
  tree.file("caf\xe9.py", "import os\n");
  const auto graph = build();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(nodes(*graph), (Lines{
                               "binary.py file binary.py loc=2 visibility=public",
                               "broken.py file broken.py loc=5 visibility=public",
                               "ext:os external os external=true",
                               "ext:json external json external=true",
                               "caf\xEF\xBF\xBD.py file caf\xEF\xBF\xBD.py loc=2 visibility=public",
                               "latin.py file latin.py loc=4 visibility=public",
                               "ext:sys external sys external=true",
                           }));
  EXPECT_EQ(edges(*graph), (Lines{"broken.py > ext:os @1", "broken.py > ext:json @4",
                                  "caf\xEF\xBF\xBD.py > ext:os @1", "latin.py > ext:sys @2"}));
}

TEST_F(PythonGraph, AnUnreadableFileFailsTheBuildNamingIt) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  tree.file("ok.py");
  tree.file("locked.py", "import os\n");
  std::filesystem::permissions(tree.root() / "locked.py", std::filesystem::perms::none);
  const auto graph = build();
  ASSERT_FALSE(graph);
  EXPECT_EQ(graph.error().message(), "cannot read '" + tree.path("locked.py") + "': Permission denied");
}

TEST_F(PythonGraph, SkippedDirectoriesAndOtherExtensionsAreNotRead) {
  tree.file("venv/lib/site.py", "import os\n");
  tree.file("__pycache__/m.py");
  tree.file("node_modules/x.py");
  tree.file("pkg/mod.pyi", "import os\n");
  tree.file("main.py");
  const auto graph = build();
  ASSERT_TRUE(graph);
  EXPECT_EQ(nodes(*graph), (Lines{"main.py file main.py loc=1 visibility=public"}));
}

TEST_F(PythonGraph, AnEmptyTreeGivesAnEmptyGraph) {
  const auto graph = build();
  ASSERT_TRUE(graph);
  EXPECT_TRUE(graph->nodes.empty());
  EXPECT_TRUE(graph->edges.empty());
}

}  // namespace
