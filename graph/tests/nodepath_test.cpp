#include "graph/nodepath.hpp"

#include <gtest/gtest.h>

namespace {

using api::Edge;
using api::Node;
using graph::nodepath::PathParts;

const graph::Roots kRoots{{"std", "/opt/tc/lib/src"}, {"target", "/w/p"}};

Node file(std::string id) { return Node{std::move(id), "file", "n", std::nullopt, {}}; }

TEST(RelativizeId, PrefixesAreWholeComponents) {
  const struct {
    const char* id;
    const char* expected;
  } cases[] = {
      {"/w/p/src/a.rs", "{target}/src/a.rs"},
      {"/w/p", "{target}/"},
      {"/w/p/", "{target}/"},
      {"/w/px/a.rs", "/w/px/a.rs"},
      {"/w", "/w"},
      {"/opt/tc/lib/src/core/lib.rs", "{std}/core/lib.rs"},
      {"/opt/tc/lib/srcx/lib.rs", "/opt/tc/lib/srcx/lib.rs"},
      {"w/p/a.rs", "w/p/a.rs"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(graph::relativize_id(c.id, "/w/p", kRoots), c.expected) << c.id;
}

TEST(RelativizeId, TargetFirstThenLongestRoot) {
  graph::Roots roots = kRoots;
  roots["deep"] = "/opt/tc/lib/src/core";
  EXPECT_EQ(graph::relativize_id("/opt/tc/lib/src/core/lib.rs", "/w/p", roots), "{deep}/lib.rs");
  EXPECT_EQ(graph::relativize_id("/opt/tc/lib/src/alloc/lib.rs", "/w/p", roots), "{std}/alloc/lib.rs");
  // a root inside the target still loses to the target
  roots["inner"] = "/w/p/vendor";
  EXPECT_EQ(graph::relativize_id("/w/p/vendor/x.rs", "/w/p", roots), "{target}/vendor/x.rs");
  // equal lengths: by name
  const graph::Roots twins{{"b", "/r/1"}, {"a", "/r/1"}};
  EXPECT_EQ(graph::relativize_id("/r/1/x", "/w/p", twins), "{a}/x");
}

TEST(RelativizeToTarget, NodesParentsEdgesAndPaths) {
  std::vector<Node> nodes = {
      file("/w/p/src/a.rs"),
      file("/w/p/src/b.rs"),
      file("/w/p"),
      Node{"/w/p/vendor/x", "external", "x", std::nullopt, {}},
      file("/opt/tc/lib/src/core/lib.rs"),
      file("/w/px/a.rs"),
  };
  nodes[0].parent = "/w/p/src";
  nodes[1].parent = "/w/p";
  nodes.push_back(file("/w/p/src"));
  std::vector<Edge> edges = {
      Edge{"/w/p/src/a.rs", "/w/p/src/b.rs", "uses", std::nullopt, {}},
      Edge{"/w/p/src/a.rs", "/w/p/vendor/x", "uses", std::nullopt, {}},
      Edge{"/w/p/src/a.rs", "/w/p/src/gone.rs", "uses", std::nullopt, {}},
  };
  graph::relativize_to_target(nodes, edges, "/w/p", kRoots);
  EXPECT_EQ(nodes[0].id, "{target}/src/a.rs");
  EXPECT_EQ(nodes[0].parent, "{target}/src");
  EXPECT_EQ(nodes[1].parent, "{target}/");
  EXPECT_EQ(nodes[2].id, "{target}/");
  EXPECT_EQ(nodes[3].id, "/w/p/vendor/x");
  EXPECT_EQ(nodes[4].id, "{std}/core/lib.rs");
  EXPECT_EQ(nodes[5].id, "/w/px/a.rs");
  EXPECT_EQ(edges[0].source, "{target}/src/a.rs");
  EXPECT_EQ(edges[0].target, "{target}/src/b.rs");
  EXPECT_EQ(edges[1].target, "/w/p/vendor/x");
  // an edge end under the target that is no node's id is rewritten all the same
  EXPECT_EQ(edges[2].target, "{target}/src/gone.rs");
}

// Every edge end that lies under a root is written in its root's form,
// whether or not a node has it, so that no end shows where the project lay;
// the id of an external node, and an end under no root, keep their text.
TEST(RelativizeToTarget, EdgeEndsThatNameNoNode) {
  const struct {
    const char* end;
    const char* expected;
  } cases[] = {
      {"/w/p/tests/helper.h", "{target}/tests/helper.h"},     // a header of a folder left out
      {"/w/p/.github/CONTRIBUTING.md", "{target}/.github/CONTRIBUTING.md"},  // a hidden document
      {"/w/p", "{target}/"},
      {"/opt/tc/lib/src/core/gone.rs", "{std}/core/gone.rs"},
      {"/w/px/a.h", "/w/px/a.h"},  // under no root
      {"/usr/include/stdio.h", "/usr/include/stdio.h"},
      {"ext:stdio.h", "ext:stdio.h"},
      {"/w/p/vendor/x", "/w/p/vendor/x"},  // an external node's id
      {"", ""},
  };
  for (const auto& c : cases) {
    std::vector<Node> nodes = {file("/w/p/src/a.c"), Node{"/w/p/vendor/x", "external", "x", std::nullopt, {}}};
    std::vector<Edge> edges = {Edge{"/w/p/src/a.c", c.end, "uses", 3, {}}, Edge{c.end, "/w/p/src/a.c", "uses", 4, {}}};
    graph::relativize_to_target(nodes, edges, "/w/p", kRoots);
    EXPECT_EQ(edges[0].source, "{target}/src/a.c") << c.end;
    EXPECT_EQ(edges[0].target, c.expected) << c.end;
    EXPECT_EQ(edges[1].source, c.expected) << c.end;
    EXPECT_EQ(edges[1].target, "{target}/src/a.c") << c.end;
    EXPECT_EQ(nodes[1].id, "/w/p/vendor/x");
  }
}

// A package's fan-out: every importing file has an edge to every file of the
// package. The edges that name one id, made apart or sharing it, come out
// with the same new text, which they share.
TEST(RelativizeToTarget, EdgesThatNameOneIdShareItsNewText) {
  std::vector<Node> nodes;
  std::vector<api::SharedText> importing, imported;
  for (const char* name : {"b1.go", "b2.go", "b3.go"}) {
    nodes.push_back(file(std::string("/w/p/b/") + name));
    importing.emplace_back(nodes.back().id);
  }
  for (const char* name : {"a1.go", "a2.go"}) {
    nodes.push_back(file(std::string("/w/p/a/") + name));
    imported.emplace_back(nodes.back().id);
  }
  std::vector<Edge> edges;
  for (const api::SharedText& from : importing) {
    for (const api::SharedText& to : imported) edges.push_back(Edge{from, to, "uses", 1, {}});
  }
  // An edge whose ends were made apart from equal texts, and a source that
  // comes back after another.
  edges.push_back(Edge{"/w/p/b/b3.go", "/w/p/a/a1.go", "uses", 2, {}});
  edges.push_back(Edge{importing[0], "/w/p/gone.go", "uses", 3, {}});
  graph::relativize_to_target(nodes, edges, "/w/p", kRoots);
  std::vector<std::string> shown;
  for (const Edge& e : edges) shown.push_back(e.source + " > " + e.target);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "{target}/b/b1.go > {target}/a/a1.go", "{target}/b/b1.go > {target}/a/a2.go",
                       "{target}/b/b2.go > {target}/a/a1.go", "{target}/b/b2.go > {target}/a/a2.go",
                       "{target}/b/b3.go > {target}/a/a1.go", "{target}/b/b3.go > {target}/a/a2.go",
                       "{target}/b/b3.go > {target}/a/a1.go", "{target}/b/b1.go > {target}/gone.go"}));
  for (const Edge& e : edges) {
    EXPECT_TRUE(e.target.same(edges[e.target == "{target}/a/a1.go" ? 0 : e.target == "{target}/a/a2.go" ? 1 : 7].target));
  }
  EXPECT_TRUE(edges[0].source.same(edges[1].source));
  EXPECT_TRUE(edges[0].source.same(edges[7].source));
  EXPECT_TRUE(edges[6].source.same(edges[4].source));
  EXPECT_TRUE(edges[1].target.same(edges[3].target));
}

// An id is renamed wherever it is named once some node that is not external
// has it: an external node of that id too, and parents and edge ends that
// name it, whichever list or place they are in.
TEST(RelativizeToTarget, EveryMentionOfARenamedId) {
  std::vector<Node> files = {Node{"/w/p/a.py", "external", "a", std::nullopt, {}},
                             Node{"/w/p/b.py", "external", "b", std::nullopt, {}}};
  std::vector<Node> units = {file("/w/p/a.py")};
  files[0].parent = "/w/p/b.py";
  units[0].parent = "/w/p/a.py";
  std::vector<Edge> edges = {Edge{"/w/p/b.py", "/w/p/a.py", "uses", std::nullopt, {}}};
  std::vector<Node>* const lists[] = {&files, &units};
  graph::relativize_to_target(lists, edges, "/w/p", kRoots);
  EXPECT_EQ(files[0].id, "{target}/a.py");
  EXPECT_EQ(files[1].id, "/w/p/b.py");
  EXPECT_EQ(files[0].parent, "/w/p/b.py");
  EXPECT_EQ(units[0].id, "{target}/a.py");
  EXPECT_EQ(units[0].parent, "{target}/a.py");
  EXPECT_EQ(edges[0].source, "/w/p/b.py");
  EXPECT_EQ(edges[0].target, "{target}/a.py");
}

// Two lists are rewritten as their joined list would be: a node of the
// second names its parent in the first by the first's new id, and an
// external node of the first does not hide a like-named node of the second.
TEST(RelativizeToTarget, SeveralListsAsOne) {
  const auto make = [] {
    std::vector<Node> files = {file("/w/p/a.py"), Node{"/w/p/ext", "external", "ext", std::nullopt, {}}};
    std::vector<Node> units = {file("/w/p/a.py#f@1"), file("/w/p/ext#g@2")};
    units[0].parent = "/w/p/a.py";
    units[1].parent = "/w/p/ext";
    units[1].attributes["path"] = std::string("/w/p/a.py");
    return std::make_pair(files, units);
  };
  auto [files, units] = make();
  std::vector<Edge> edges = {Edge{"/w/p/a.py", "/w/p/ext", "uses", std::nullopt, {}}};
  std::vector<Node>* const lists[] = {&files, &units};
  graph::relativize_to_target(lists, edges, "/w/p", kRoots);

  auto [joined, more] = make();
  const size_t first = joined.size();
  joined.insert(joined.end(), more.begin(), more.end());
  std::vector<Edge> joined_edges = {Edge{"/w/p/a.py", "/w/p/ext", "uses", std::nullopt, {}}};
  graph::relativize_to_target(joined, joined_edges, "/w/p", kRoots);
  files.insert(files.end(), units.begin(), units.end());
  EXPECT_EQ(files, joined);
  EXPECT_EQ(edges, joined_edges);
  EXPECT_EQ(joined[first].parent, "{target}/a.py");
  EXPECT_EQ(joined[first + 1].id, "{target}/ext#g@2");
}

// A unit rewritten alone reads as it would rewritten among its graph.
TEST(RelativizeToTarget, AUnitAloneAsAmongItsGraph) {
  const graph::Roots roots{{"std", "/opt/tc/lib/src"}};
  for (const char* file_id : {"/w/p/a.py", "/opt/tc/lib/src/core/lib.rs", "/elsewhere/b.py"}) {
    Node unit = file(std::string(file_id) + "#f@3");
    unit.kind = "method";
    unit.parent = file_id;
    unit.attributes["path"] = std::string("/w/p/gen/a.py");
    std::vector<Node> graph = {file(file_id), unit};
    std::vector<Edge> edges;
    graph::relativize_to_target(graph, edges, "/w/p", roots);
    graph::relativize_unit(unit, graph::Relativizer("/w/p", roots));
    EXPECT_EQ(unit, graph[1]) << file_id;
  }
}

TEST(RelativizeToTarget, PathAttribute) {
  const struct {
    api::AttrValue path;
    std::optional<api::AttrValue> expected;
  } cases[] = {
      {std::string("/w/p/src/a.rs"), std::nullopt},
      {std::string("/w/p/gen/a.rs"), std::string("{target}/gen/a.rs")},
      {std::string(""), std::nullopt},
      {std::string("rel/a.rs"), std::string("rel/a.rs")},
      {std::int64_t{3}, std::int64_t{3}},
  };
  for (const auto& c : cases) {
    std::vector<Node> nodes = {file("/w/p/src/a.rs")};
    nodes[0].attributes["path"] = c.path;
    std::vector<Edge> edges;
    graph::relativize_to_target(nodes, edges, "/w/p", kRoots);
    const auto it = nodes[0].attributes.find("path");
    if (c.expected) {
      ASSERT_NE(it, nodes[0].attributes.end());
      EXPECT_EQ(it->second, *c.expected);
    } else {
      EXPECT_EQ(it, nodes[0].attributes.end());
    }
  }
}

TEST(NodePath, FromPathAttributeOrId) {
  const struct {
    const char* id;
    const char* path;
    const char* expected;
  } cases[] = {
      {"{target}/src/lib.rs", nullptr, "src/lib.rs"},
      {"{target}/", nullptr, ""},
      {"{target}", nullptr, "{target}"},
      {"{std}/core/lib.rs", nullptr, "{std}/core/lib.rs"},
      {"{target}/x", "gen/x.py", "gen/x.py"},
  };
  for (const auto& c : cases) {
    Node n = file(c.id);
    if (c.path) n.attributes["path"] = std::string(c.path);
    EXPECT_EQ(graph::nodepath::node_path(n), c.expected) << c.id;
  }
  Node numeric = file("{target}/a");
  numeric.attributes["path"] = std::int64_t{1};
  EXPECT_EQ(graph::nodepath::node_path(numeric), "a");
}

TEST(SplitNodePath, NameStemExtDir) {
  const struct {
    const char* path;
    PathParts parts;
  } cases[] = {
      {"src/lib.rs", {"lib.rs", "lib", "rs", "src"}},
      {"Makefile", {"Makefile", "Makefile", "", ""}},
      {"src/.gitignore", {".gitignore", ".gitignore", "", "src"}},
      {"a/b.tar.gz", {"b.tar.gz", "b.tar", "gz", "a"}},
      {"file.", {"file.", "file", "", ""}},
      {"dir/", {"", "", "", "dir"}},
      {"/abs", {"abs", "abs", "", ""}},
      {".a.b", {".a.b", ".a", "b", ""}},
      {"", {"", "", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(graph::nodepath::split_node_path(c.path), c.parts) << c.path;
}

}  // namespace
