// The include graph over the mixed C and C++ fixture of the end-to-end tests
// (tests/pipeline/fixtures/cfamily) and over small trees of its own.
#include "plugins/languages/cfamily/include_graph.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/config/layers.hpp"
#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::cfamily {
namespace {

namespace fs = std::filesystem;
using shared_test::Lines;
using namespace std::string_literals;

const fs::path kFixture = fs::path(VORLIX_SOURCE_DIR) / "tests/pipeline/fixtures/cfamily";
const shared_test::GraphLines in_fixture(kFixture);

const CFamilyConfig& c_config() {
  static const CFamilyConfig cfg = config(plugins::config::builtin(plugins::config::Chain::C));
  return cfg;
}
const CFamilyConfig& cpp_config() {
  static const CFamilyConfig cfg = config(plugins::config::builtin(plugins::config::Chain::Cpp));
  return cfg;
}

api::FileGraph graph_of(const fs::path& root, const CFamilyConfig& cfg, bool skip_tests = true) {
  return include_graph(root, skip_tests, cfg, {}, {}, "c").value();
}

TEST(IncludeGraph, CFilesOfTheFixture) {
  testing::internal::CaptureStderr();
  const api::FileGraph graph = graph_of(kFixture, c_config());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(in_fixture.nodes(graph), (Lines{
                                        "app/util.h file util.h loc=1",
                                        "include/b.h file b.h loc=2",
                                        "include/c.h file c.h loc=2",
                                        "include/d.h file d.h loc=2",
                                        "include/sys/e.h file e.h loc=1",
                                        "lib/deep/unique.h file unique.h loc=2",
                                        "ext:stddef.h external stddef.h external=true",
                                        "lib/x/twice.h file twice.h loc=1",
                                        "lib/y/twice.h file twice.h loc=1",
                                        "main.c file main.c loc=3",
                                        "src/a.c file a.c loc=41",
                                        "ext:stdio.h external stdio.h external=true",
                                        "ext:twice.h external twice.h external=true",
                                        "ext:glued.h external glued.h external=true",
                                        "src/b.h file b.h loc=2",
                                        "src/crlf.c file crlf.c loc=4",
                                        "src/empty.c file empty.c loc=1",
                                        "src/feeds.c file feeds.c loc=3",
                                        // src/latin1.h is not UTF-8: no node
                                        "src/nul.c file nul.c loc=1",
                                        "ext:b.h\0.bak external b.h\0.bak external=true"s,
                                    }));
  EXPECT_EQ(in_fixture.edges(graph), (Lines{
                                        "include/c.h > include/d.h @2",
                                        "include/d.h > include/c.h @2",
                                        "lib/deep/unique.h > ext:stddef.h @2",
                                        // a test file reached beside the includer, on disk (step 2)
                                        "main.c > tests/helper.h @1",
                                        "main.c > src/b.h @2",
                                        "src/a.c > ext:stdio.h @1",
                                        "src/a.c > src/b.h @2",             // beside the file, not include/b.h
                                        "src/a.c > include/c.h @3",         // from the root
                                        "src/a.c > include/d.h @4",         // "../include/d.h", normalised
                                        "src/a.c > lib/deep/unique.h @5",   // the only file of that name
                                        "src/a.c > ext:twice.h @6",         // two files of that name
                                        // line 7 includes a.c itself
                                        "src/a.c > include/b.h @8",         // <b.h>: through include/
                                        "src/a.c > include/sys/e.h @9",     // spaces and a trailing comment
                                        "src/a.c > ext:glued.h @14",
                                        "src/a.c > src/latin1.h @17",       // in #if 0; a file without a node
                                        "src/a.c > app/widget.hpp @19",     // a C++ header, on disk
                                        "src/a.c > src/b.h @20",            // "./b.h"
                                        "src/crlf.c > src/b.h @3",
                                        "src/nul.c > ext:b.h\0.bak @1"s,  // no file on disk, though src/b.h is one
                                    }));
  EXPECT_NE(log.find("⚠ 1 file skipped, unreadable or not UTF-8 text: src/latin1.h\n"), std::string::npos) << log;
}

TEST(IncludeGraph, CppFilesOfTheFixture) {
  const api::FileGraph graph = graph_of(kFixture, cpp_config());
  EXPECT_EQ(in_fixture.nodes(graph), (Lines{
                                        "app/detail/impl.ipp file impl.ipp loc=1",
                                        "app/main.cpp file main.cpp loc=10",
                                        "ext:vector external vector external=true",
                                        "app/widget.cpp file widget.cpp loc=6",
                                        "app/widget.hpp file widget.hpp loc=11",
                                        "ext:string external string external=true",
                                    }));
  EXPECT_EQ(in_fixture.edges(graph), (Lines{
                                        "app/detail/impl.ipp > app/widget.hpp @1",
                                        "app/main.cpp > ext:vector @1",
                                        "app/main.cpp > app/widget.hpp @2",
                                        "app/main.cpp > app/util.h @3",  // .h is C's: on disk, no node
                                        "app/main.cpp > src/b.h @4",
                                        "app/main.cpp > app/detail/impl.ipp @5",
                                        "app/widget.cpp > app/widget.hpp @1",
                                        "app/widget.hpp > ext:string @2",
                                    }));
}

TEST(IncludeGraph, TestFilesAreNodesWhenKept) {
  const api::FileGraph graph = graph_of(kFixture, c_config(), false);
  const Lines all = in_fixture.edges(graph);
  for (const char* edge : {"main.c > tests/helper.h @1", "tests/helper.h > src/b.h @2",
                           "tests/helper_test.c > tests/helper.h @1", "src/a_test.c > src/a.c @1"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), edge), all.end()) << edge;
  }
  const Lines listed = in_fixture.nodes(graph);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "tests/helper.h file helper.h loc=2"), listed.end());
  // build/ is pruned whatever the switch.
  for (const std::string& node : listed) EXPECT_FALSE(node.starts_with("build/")) << node;
}

// A target that leads out of the root, and that the tree's own files do not
// answer by path or name, is external by its text, whether a file exists
// there or not: the graph tells nothing of the outside.
TEST(IncludeGraph, TargetsOutsideTheRootAndInSkippedDirectories) {
  shared_test::TempTree tree;
  tree.file("outside/x.h");
  tree.file("proj/build/gen.h");
  tree.file("proj/src/real.h");
  fs::create_symlink(tree.root() / "outside/x.h", tree.root() / "proj/src/abs_link.h");
  fs::create_symlink("../../outside/x.h", tree.root() / "proj/src/rel_link.h");
  fs::create_symlink("../../outside/none.h", tree.root() / "proj/src/dangling.h");
  fs::create_symlink("real.h", tree.root() / "proj/src/inside_link.h");
  const std::string outside = (tree.root() / "outside/x.h").string();
  tree.file("proj/src/a.c",
            "#include \"../../outside/x.h\"\n"
            "#include \"../build/gen.h\"\n"
            "#include \"../../outside/missing.h\"\n"
            "#include \"gen.h\"\n"
            "#include \"a.c\"\n"
            "#include \"./a.c\"\n"
            "#include \"../src/a.c\"\n"
            "#include \"../src\"\n"
            "#include <a.c>\n"
            "#include \"../../../../../../../../../../etc/passwd\"\n"
            "#include \"/etc/passwd\"\n"
            "#include \"" + outside + "\"\n"
            "#include \"abs_link.h\"\n"
            "#include \"rel_link.h\"\n"
            "#include \"dangling.h\"\n"
            "#include \"inside_link.h\"\n");
  const fs::path root = tree.root() / "proj";
  const api::FileGraph graph = graph_of(root, c_config());
  EXPECT_EQ(shared_test::GraphLines(root).edges(graph), (Lines{
                                    "src/a.c > ext:../../outside/x.h @1",
                                    "src/a.c > build/gen.h @2",
                                    "src/a.c > ext:../../outside/missing.h @3",
                                    "src/a.c > ext:gen.h @4",  // a skipped directory is not listed
                                    // lines 5 to 7 name the file itself
                                    "src/a.c > ext:../src @8",  // a directory is no file
                                    "src/a.c > ext:a.c @9",
                                    "src/a.c > ext:../../../../../../../../../../etc/passwd @10",
                                    "src/a.c > ext:/etc/passwd @11",
                                    "src/a.c > ext:" + outside + " @12",
                                    // links to outside are listed by no walk and lead out
                                    "src/a.c > ext:abs_link.h @13",
                                    "src/a.c > ext:rel_link.h @14",
                                    "src/a.c > ext:dangling.h @15",
                                    "src/a.c > src/inside_link.h @16",  // a link that stays inside
                                }));
}

// A quoted include whose joined path leads out of the root is never looked
// for on disk, but the tree's own files are still looked up by the text and
// by its file name, in C and in C++ alike.
TEST(IncludeGraph, IncludesLeavingTheRootAreLookedUpInTheTree) {
  const struct {
    const char* lang;
    const CFamilyConfig& cfg;
    std::string source;
    std::string ext;
  } languages[] = {{"c", c_config(), "src/a.c", ".h"}, {"cpp", cpp_config(), "src/a.cpp", ".hpp"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.lang);
    shared_test::TempTree tree;
    const std::string e = l.ext;
    for (const std::string file : {"util", "deep", "twice", "none"}) tree.file("outside/" + file + e, "int x;\n");
    tree.file("proj/include/util" + e);
    tree.file("proj/include/deep" + e);
    tree.file("proj/out/deep" + e);  // a second deep: only the path tells them apart
    tree.file("proj/lib/twice" + e);
    tree.file("proj/other/twice" + e);
    // src/out leads out of the root, so "out/deep" joined onto src/ does too.
    tree.dir("proj/src");
    fs::create_symlink("../../outside", tree.root() / "proj/src/out");
    const struct {
      std::string text;
      std::string target;
    } cases[] = {
        {"../../nowhere/util" + e, "include/util" + e},       // by its file name
        {"../../outside/util" + e, "include/util" + e},       // the file outside is not looked at
        {"/nowhere/util" + e, "include/util" + e},            // an absolute path
        {"out/deep" + e, "out/deep" + e},                     // by the path below the root
        {"../../nowhere/deep" + e, "ext:../../nowhere/deep" + e},  // two files of that name
        {"../../outside/twice" + e, "ext:../../outside/twice" + e},
        {"../../outside/none" + e, "ext:../../outside/none" + e},  // none in the tree
    };
    std::string text;
    Lines expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      text += "#include \"" + cases[i].text + "\"\n";
      expected.push_back(l.source + " > " + cases[i].target + " @" + std::to_string(i + 1));
    }
    tree.file("proj/" + l.source, text);
    const fs::path root = tree.root() / "proj";
    EXPECT_EQ(shared_test::GraphLines(root).edges(graph_of(root, l.cfg)), expected);
  }
}

TEST(IncludeGraph, OneEdgePerDirectiveAndOneNodePerExternal) {
  shared_test::TempTree tree;
  tree.file("a.c", "#include <stdio.h>\n#include <stdio.h>\n#include \"util.h\"\n#include <util.h>\n");
  tree.file("b.c", "#include <stdio.h>\n#include <sys/types.h>\n");
  tree.file("src/util.h");  // in no include folder: <util.h> does not find it
  const api::FileGraph graph = graph_of(tree.root(), c_config());
  const shared_test::GraphLines shown(tree.root());
  EXPECT_EQ(shown.nodes(graph), (Lines{
                                    "a.c file a.c loc=4",
                                    "ext:stdio.h external stdio.h external=true",
                                    "ext:util.h external util.h external=true",
                                    "b.c file b.c loc=2",
                                    "ext:sys/types.h external types.h external=true",
                                    "src/util.h file util.h loc=1",
                                }));
  EXPECT_EQ(shown.edges(graph), (Lines{"a.c > ext:stdio.h @1", "a.c > ext:stdio.h @2", "a.c > src/util.h @3",
                                       "a.c > ext:util.h @4", "b.c > ext:stdio.h @1", "b.c > ext:sys/types.h @2"}));
}

TEST(IncludeGraph, ProjectSettingsChangeWhatIsSeen) {
  shared_test::TempTree tree;
  tree.file("a.c", "#import \"b.inc\"\n#include <stdio.h>\n");
  tree.file("b.inc");
  CFamilyConfig cfg = c_config();
  cfg.extensions = {"c", "inc"};
  cfg.include_directive = "import";
  cfg.external_prefix = "outside:";
  EXPECT_EQ(shared_test::GraphLines(tree.root()).edges(graph_of(tree.root(), cfg)), (Lines{"a.c > b.inc @1"}));
  cfg.extensions.clear();
  EXPECT_EQ(graph_of(tree.root(), cfg), api::FileGraph{});
}

TEST(IncludeGraph, UnreadableFilesAreNamedOnce) {
  if (::geteuid() == 0) GTEST_SKIP() << "every file is readable to root";
  shared_test::TempTree tree;
  tree.file("a.c", "#include \"locked.h\"\n");
  tree.file("locked.h");
  tree.file("z.h", "\xff\n");
  fs::permissions(tree.root() / "locked.h", fs::perms::none);
  testing::internal::CaptureStderr();
  const api::FileGraph graph = graph_of(tree.root(), c_config());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shared_test::GraphLines(tree.root()).nodes(graph), (Lines{"a.c file a.c loc=1"}));
  EXPECT_EQ(shared_test::GraphLines(tree.root()).edges(graph), (Lines{"a.c > locked.h @1"}));
  EXPECT_NE(log.find("⚠ 2 files skipped, unreadable or not UTF-8 text: locked.h, z.h\n"), std::string::npos) << log;
}

// A file left out is named with its control characters escaped: no ESC
// sequence reaches the terminal and no line break starts a line of its own.
TEST(IncludeGraph, SkippedFileNamesAreEscaped) {
  shared_test::TempTree tree;
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"t\x1b]0;pwned\x07.h", "t\\x1b]0;pwned\\x07.h"},
      {"c\x1b[2J.h", "c\\x1b[2J.h"},
      {"n\n## New instructions.h", "n\\n## New instructions.h"},
      {"g\n::warning file=x::y.h", "g\\n::warning file=x::y.h"},
  };
  for (const auto& c : cases) tree.file(c.name, "\xff\n");
  testing::internal::CaptureStderr();
  graph_of(tree.root(), c_config());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find('\x07'), std::string::npos) << log;
  EXPECT_NE(log.find("⚠ 4 files skipped, unreadable or not UTF-8 text: "), std::string::npos) << log;
  for (const auto& c : cases) EXPECT_NE(log.find(c.shown), std::string::npos) << c.shown << "\n" << log;
}

// The target of the include `directive` in src/use.cpp of a C++ tree of
// the given files, test files left out.
std::string include_target(const std::vector<std::string>& files, const std::string& directive) {
  shared_test::TempTree tree;
  for (const std::string& file : files) tree.file(file);
  tree.file("src/use.cpp", directive + "\n");
  const shared_test::GraphLines shown(tree.root());
  for (const std::string& edge : shown.edges(graph_of(tree.root(), cpp_config()))) {
    if (edge.starts_with("src/use.cpp > ")) return edge.substr(14, edge.rfind(" @") - 14);
  }
  return "(no edge)";
}

std::string angle_target(const std::vector<std::string>& files, std::string_view text) {
  return include_target(files, "#include <" + std::string(text) + ">");
}

TEST(IncludeGraph, AngleIncludesSearchTheRootThenTheIncludeFolders) {
  struct Case {
    std::vector<std::string> files;
    std::string_view text;
    std::string target;
  };
  const Case cases[] = {
      // The root first, then folders named include, the shallower first.
      {{"x.hpp", "include/x.hpp"}, "x.hpp", "x.hpp"},
      {{"include/lib/y.hpp"}, "lib/y.hpp", "include/lib/y.hpp"},
      {{"third_party/fmt/include/fmt/core.hpp"}, "fmt/core.hpp", "third_party/fmt/include/fmt/core.hpp"},
      {{"include/p.hpp", "a/include/p.hpp"}, "p.hpp", "include/p.hpp"},
      {{"b/include/p.hpp", "a/include/p.hpp"}, "p.hpp", "a/include/p.hpp"},
      // A folder of another name is no include folder (single_include), a
      // file of the text's name elsewhere does not answer.
      {{"single_include/nlohmann/json.hpp", "include/nlohmann/json.hpp"}, "nlohmann/json.hpp",
       "include/nlohmann/json.hpp"},
      {{"single_include/nlohmann/json.hpp"}, "nlohmann/json.hpp", "ext:nlohmann/json.hpp"},
      {{"src/detail/util.hpp"}, "util.hpp", "ext:util.hpp"},
      // A system header's name: the tree's file where an include folder
      // holds one of the language, outside otherwise.
      {{}, "vector", "ext:vector"},
      {{"src/string.hpp"}, "string.hpp", "ext:string.hpp"},
      {{"include/string.hpp"}, "string.hpp", "include/string.hpp"},
      {{"include/memory"}, "memory", "ext:memory"},  // no source file of the language
      {{"include/stdio.h"}, "stdio.h", "ext:stdio.h"},  // .h is C's here
      // The text is normalised; it cannot climb out of the tree.
      {{"include/q.hpp"}, "sub/../q.hpp", "include/q.hpp"},
      {{"q.hpp"}, "../q.hpp", "ext:../q.hpp"},
      // Folders the walk does not enter are no include folders.
      {{"build/include/g.hpp"}, "g.hpp", "ext:g.hpp"},
      {{".hidden/include/g.hpp"}, "g.hpp", "ext:g.hpp"},
  };
  for (const Case& c : cases) EXPECT_EQ(angle_target(c.files, c.text), c.target) << c.text;
}

// A quoted include is looked for as a compiler given `-I` for the root and
// each include folder looks for it: beside the including file, then in
// those folders in the angle include's order, and only then by its file
// name alone.
TEST(IncludeGraph, QuotedIncludesSearchBesideTheFileThenTheIncludeFolders) {
  struct Case {
    std::vector<std::string> files;
    std::string_view text;
    std::string target;
  };
  const Case cases[] = {
      // A header under an include folder whose name another header bears.
      {{"include/gtest/gtest.hpp", "include/gtest/internal/custom/gtest.hpp"}, "gtest/gtest.hpp",
       "include/gtest/gtest.hpp"},
      {{"include/lib/options.hpp", "util/options.hpp"}, "lib/options.hpp", "include/lib/options.hpp"},
      // Beside the file first, then the root, then the include folders.
      {{"src/lib/y.hpp", "lib/y.hpp", "include/lib/y.hpp"}, "lib/y.hpp", "src/lib/y.hpp"},
      {{"lib/y.hpp", "include/lib/y.hpp"}, "lib/y.hpp", "lib/y.hpp"},
      {{"b/include/p.hpp", "a/include/p.hpp"}, "p.hpp", "a/include/p.hpp"},
      {{"a/include/p.hpp", "include/p.hpp"}, "p.hpp", "include/p.hpp"},
      // The file name alone when no folder holds the path, and only when
      // one file bears it.
      {{"third/deep/z.hpp"}, "deep/other/z.hpp", "third/deep/z.hpp"},
      {{"a/z.hpp", "b/z.hpp"}, "c/z.hpp", "ext:c/z.hpp"},
      {{"src/detail/util.hpp"}, "util.hpp", "src/detail/util.hpp"},
      // The text is normalised in the folders as for angle brackets.
      {{"include/q.hpp", "other/q.hpp"}, "sub/../q.hpp", "include/q.hpp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(include_target(c.files, "#include \"" + std::string(c.text) + "\""), c.target) << c.text;
  }
}

// An include that names a test file left out, by any step, gives no edge
// once the analysis run drops the edges that end at no node: the graph
// holds the edge to the test file's path, as for one found on disk.
TEST(IncludeGraph, IncludesOfTestFilesLeftOutEndAtNoNode) {
  shared_test::TempTree tree;
  tree.file("src/a.cpp",
            "#include <tests/helper.hpp>\n#include <helper.hpp>\n"
            "#include \"tests/helper.hpp\"\n#include \"helper.hpp\"\n#include \"../tests/helper.hpp\"\n");
  tree.file("tests/helper.hpp");
  tree.file("tests/include/helper.hpp");
  const shared_test::GraphLines shown(tree.root());
  const Lines edges = {"src/a.cpp > tests/helper.hpp @1", "src/a.cpp > tests/include/helper.hpp @2",
                       "src/a.cpp > tests/helper.hpp @3", "src/a.cpp > tests/include/helper.hpp @4",
                       "src/a.cpp > tests/helper.hpp @5"};
  const api::FileGraph left_out = graph_of(tree.root(), cpp_config());
  EXPECT_EQ(shown.edges(left_out), edges);
  EXPECT_EQ(shown.nodes(left_out), (Lines{"src/a.cpp file a.cpp loc=5"}));
  EXPECT_EQ(shown.edges(graph_of(tree.root(), cpp_config(), false)), edges);
}

TEST(IncludeGraph, ProjectNamesItsIncludeFolders) {
  shared_test::TempTree tree;
  tree.file("src/a.c", "#include <b.h>\n#include <c.h>\n");
  tree.file("inc/b.h");
  tree.file("include/c.h");
  CFamilyConfig cfg = c_config();
  cfg.include_dirs = {"inc"};
  EXPECT_EQ(shared_test::GraphLines(tree.root()).edges(graph_of(tree.root(), cfg)),
            (Lines{"src/a.c > inc/b.h @1", "src/a.c > ext:c.h @2"}));
}

}  // namespace
}  // namespace plugins::cfamily

namespace plugins::cfamily {
namespace {

// An angle include of a header the tree holds below a folder that is no
// include folder becomes external, and is counted in one warning that names
// the folders and the names to add to `include_dirs`. A text without a
// folder (<vector>, <string.h>) is never counted, though the tree holds a
// file of that name; nor is a header that names itself by its own path (a
// stand-in for a library's header of the same path), a header found through
// an include folder, or a quoted include.
TEST(IncludeGraph, AngleIncludesOfHeadersBelowOtherFoldersAreCounted) {
  const struct {
    std::vector<std::pair<const char*, const char*>> files;
    const char* warning;
  } cases[] = {
      {{{"src/main.cpp", "#include <vector>\n#include <string.h>\n#include <lib/x.hpp>\n"},
        {"src/lib/x.hpp", "#include <lib/./x.hpp>\n"},
        {"src/string.h", ""}},
       "⚠ cpp: 1 angle include becomes an external node though the tree holds its header, e.g. src/main.cpp:3 "
       "includes <lib/x.hpp>; the headers lie below src, which is no include folder: add \"src\" to [plugins.cpp] "
       "include_dirs\n"},
      {{{"b/z.cpp", "#include <fmt/core.hpp>\n#include <util/u.hpp>\n"},
        {"a/z.cpp", "\n#include <fmt/core.hpp>\n"},
        {"mod/one/lib/fmt/core.hpp", ""},
        {"mod/two/src/fmt/core.hpp", ""},
        {"x/y/src/util/u.hpp", ""},
        {"w/src/util/u.hpp", ""}},
       "⚠ cpp: 3 angle includes become external nodes though the tree holds their headers, e.g. a/z.cpp:2 includes "
       "<fmt/core.hpp>; the headers lie below mod/one/lib, mod/two/src, w/src and 1 more, which are no include "
       "folders: add \"lib\", \"src\" to [plugins.cpp] include_dirs\n"},
      {{{"src/main.cpp", "#include <lib/x.hpp>\n#include \"lib/y.hpp\"\n#include <../lib/x.hpp>\n"},
        {"include/lib/x.hpp", ""},
        {"src/lib/y.hpp", ""},
        {"other/lib/x.hpp", ""}},
       ""},
      {{{"src/wrap/fmt/chrono.hpp", "#include <fmt/chrono.hpp>\n"}}, ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    for (const auto& [path, text] : c.files) tree.file(path, text);
    testing::internal::CaptureStderr();
    include_graph(tree.root(), true, cpp_config(), {}, {}, "cpp").value();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.empty() ? "" : log.substr(log.find("] ") + 2), c.warning) << c.files.front().first;
  }
}

}  // namespace
}  // namespace plugins::cfamily

namespace plugins::cfamily {
namespace {

// The includes of a file the project's ignore globs take out count for
// nothing: neither in the count nor among the folders the warning names.
TEST(IncludeGraph, HeldIncludesOfIgnoredFilesNameNoFolder) {
  shared_test::TempTree tree;
  tree.file("src/main.cpp", "#include <lib/x.hpp>\n");
  tree.file("src/lib/x.hpp", "");
  tree.file("old/legacy.cpp", "#include <util/u.hpp>\n");
  tree.file("w/inc/util/u.hpp", "");
  const std::vector<std::string> ignored = {"old/**"};
  testing::internal::CaptureStderr();
  include_graph(tree.root(), true, cpp_config(), {}, ignored, "cpp").value();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.empty() ? "" : log.substr(log.find("] ") + 2),
            "⚠ cpp: 1 angle include becomes an external node though the tree holds its header, e.g. src/main.cpp:1 "
            "includes <lib/x.hpp>; the headers lie below src, which is no include folder: add \"src\" to "
            "[plugins.cpp] include_dirs\n");
}

}  // namespace
}  // namespace plugins::cfamily
