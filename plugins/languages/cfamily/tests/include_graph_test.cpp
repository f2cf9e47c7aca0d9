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
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::cfamily {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

const fs::path kFixture = fs::path(VORLIX_SOURCE_DIR) / "tests/pipeline/fixtures/cfamily";

const CFamilyConfig& c_config() {
  static const CFamilyConfig cfg = config(plugins::config::builtin(plugins::config::Chain::C));
  return cfg;
}
const CFamilyConfig& cpp_config() {
  static const CFamilyConfig cfg = config(plugins::config::builtin(plugins::config::Chain::Cpp));
  return cfg;
}

// Paths below `root` written relative to it; others as they are.
std::string local(const std::string& id, const fs::path& root) {
  const std::string prefix = root.string() + "/";
  return id.starts_with(prefix) ? id.substr(prefix.size()) : id;
}

// "id loc=N" per file node, "id external" per external node, in graph order.
Lines nodes(const api::FileGraph& graph, const fs::path& root) {
  Lines out;
  for (const api::Node& n : graph.nodes) {
    std::string line = local(n.id, root) + " (" + n.name + ")";
    if (n.kind == "file") line += " loc=" + std::to_string(std::get<std::int64_t>(n.attributes.at("loc")));
    if (n.kind == "external") line += std::get<bool>(n.attributes.at("external")) ? " external" : " ?";
    out.push_back(line);
  }
  return out;
}

// "source > target @line" per edge, in graph order.
Lines edges(const api::FileGraph& graph, const fs::path& root) {
  Lines out;
  for (const api::Edge& e : graph.edges) {
    EXPECT_EQ(e.kind, "uses");
    out.push_back(local(e.source, root) + " > " + local(e.target, root) + " @" + std::to_string(e.line.value_or(0)));
  }
  return out;
}

api::FileGraph graph_of(const fs::path& root, const CFamilyConfig& cfg, bool skip_tests = true) {
  return include_graph(root, skip_tests, cfg, {});
}

TEST(IncludeGraph, CFilesOfTheFixture) {
  testing::internal::CaptureStderr();
  const api::FileGraph graph = graph_of(kFixture, c_config());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(nodes(graph, kFixture), (Lines{
                                        "app/util.h (util.h) loc=1",
                                        "include/b.h (b.h) loc=2",
                                        "include/c.h (c.h) loc=2",
                                        "include/d.h (d.h) loc=2",
                                        "include/sys/e.h (e.h) loc=1",
                                        "lib/deep/unique.h (unique.h) loc=2",
                                        "ext:stddef.h (stddef.h) external",
                                        "lib/x/twice.h (twice.h) loc=1",
                                        "lib/y/twice.h (twice.h) loc=1",
                                        "main.c (main.c) loc=3",
                                        "src/a.c (a.c) loc=41",
                                        "ext:stdio.h (stdio.h) external",
                                        "ext:twice.h (twice.h) external",
                                        "ext:b.h (b.h) external",
                                        "ext:glued.h (glued.h) external",
                                        "src/b.h (b.h) loc=2",
                                        "src/crlf.c (crlf.c) loc=4",
                                        "src/empty.c (empty.c) loc=1",
                                        "src/feeds.c (feeds.c) loc=3",
                                        // src/latin1.h is not UTF-8: no node
                                        "src/nul.c (nul.c) loc=1",
                                        "ext:b.h\0.bak (b.h\0.bak) external"s,
                                    }));
  EXPECT_EQ(edges(graph, kFixture), (Lines{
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
                                        "src/a.c > ext:b.h @8",             // angle brackets never resolve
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
  EXPECT_EQ(nodes(graph, kFixture), (Lines{
                                        "app/detail/impl.ipp (impl.ipp) loc=1",
                                        "app/main.cpp (main.cpp) loc=10",
                                        "ext:vector (vector) external",
                                        "app/widget.cpp (widget.cpp) loc=6",
                                        "app/widget.hpp (widget.hpp) loc=11",
                                        "ext:string (string) external",
                                    }));
  EXPECT_EQ(edges(graph, kFixture), (Lines{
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
  const Lines all = edges(graph, kFixture);
  for (const char* edge : {"main.c > tests/helper.h @1", "tests/helper.h > src/b.h @2",
                           "tests/helper_test.c > tests/helper.h @1", "src/a_test.c > src/a.c @1"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), edge), all.end()) << edge;
  }
  const Lines listed = nodes(graph, kFixture);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "tests/helper.h (helper.h) loc=2"), listed.end());
  // build/ is pruned whatever the switch.
  for (const std::string& node : listed) EXPECT_FALSE(node.starts_with("build/")) << node;
}

TEST(IncludeGraph, TargetsOutsideTheRootAndInSkippedDirectories) {
  shared_test::TempTree tree;
  tree.file("outside/x.h");
  tree.file("proj/build/gen.h");
  tree.file("proj/src/a.c",
            "#include \"../../outside/x.h\"\n"
            "#include \"../build/gen.h\"\n"
            "#include \"../../outside/missing.h\"\n"
            "#include \"gen.h\"\n"
            "#include \"a.c\"\n"
            "#include \"./a.c\"\n"
            "#include \"../src/a.c\"\n"
            "#include \"../src\"\n"
            "#include <a.c>\n");
  const fs::path root = tree.root() / "proj";
  const api::FileGraph graph = graph_of(root, c_config());
  EXPECT_EQ(edges(graph, root), (Lines{
                                    "src/a.c > " + (tree.root() / "outside/x.h").string() + " @1",
                                    "src/a.c > build/gen.h @2",
                                    "src/a.c > ext:../../outside/missing.h @3",
                                    "src/a.c > ext:gen.h @4",  // a skipped directory is not listed
                                    // lines 5 to 7 name the file itself
                                    "src/a.c > ext:../src @8",  // a directory is no file
                                    "src/a.c > ext:a.c @9",
                                }));
}

TEST(IncludeGraph, OneEdgePerDirectiveAndOneNodePerExternal) {
  shared_test::TempTree tree;
  tree.file("a.c", "#include <stdio.h>\n#include <stdio.h>\n#include \"util.h\"\n#include <util.h>\n");
  tree.file("b.c", "#include <stdio.h>\n#include <sys/types.h>\n");
  tree.file("util.h");
  const api::FileGraph graph = graph_of(tree.root(), c_config());
  EXPECT_EQ(nodes(graph, tree.root()), (Lines{"a.c (a.c) loc=4", "ext:stdio.h (stdio.h) external",
                                              "ext:util.h (util.h) external", "b.c (b.c) loc=2",
                                              "ext:sys/types.h (types.h) external", "util.h (util.h) loc=1"}));
  EXPECT_EQ(edges(graph, tree.root()), (Lines{"a.c > ext:stdio.h @1", "a.c > ext:stdio.h @2", "a.c > util.h @3",
                                              "a.c > ext:util.h @4", "b.c > ext:stdio.h @1",
                                              "b.c > ext:sys/types.h @2"}));
}

TEST(IncludeGraph, ProjectSettingsChangeWhatIsSeen) {
  shared_test::TempTree tree;
  tree.file("a.c", "#import \"b.inc\"\n#include <stdio.h>\n");
  tree.file("b.inc");
  CFamilyConfig cfg = c_config();
  cfg.extensions = {"c", "inc"};
  cfg.include_directive = "import";
  cfg.external_prefix = "outside:";
  EXPECT_EQ(edges(graph_of(tree.root(), cfg), tree.root()), (Lines{"a.c > b.inc @1"}));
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
  EXPECT_EQ(nodes(graph, tree.root()), (Lines{"a.c (a.c) loc=1"}));
  EXPECT_EQ(edges(graph, tree.root()), (Lines{"a.c > locked.h @1"}));
  EXPECT_NE(log.find("⚠ 2 files skipped, unreadable or not UTF-8 text: locked.h, z.h\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace plugins::cfamily
