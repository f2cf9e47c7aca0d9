// Mutual and chain cycles, their collection order, crate keys and the
// `cycle` attribute.
#include "graph/cycles/cycles.hpp"

#include <gtest/gtest.h>

#include <map>

namespace graph::cycles {
namespace {

// Builds a node of kind "file"; the optional attributes carry a crate key or a preset `cycle` mark
// in the cases below.
api::Node node(std::string id, api::AttrMap attrs = {}) {
  api::Node n;
  n.id = std::move(id);
  n.kind = "file";
  n.attributes = std::move(attrs);
  return n;
}

// Builds an edge of kind "uses" unless told otherwise; the tests pass {"uses"} as the flow kinds,
// so an edge of any other kind takes no part.
api::Edge edge(std::string s, std::string t, std::string kind = "uses") {
  api::Edge e;
  e.source = std::move(s);
  e.target = std::move(t);
  e.kind = std::move(kind);
  return e;
}

// Node id → its `cycle` attribute, "-" when absent.
std::map<std::string, std::string> marks(const api::FileGraph& g) {
  std::map<std::string, std::string> out;
  for (const auto& n : g.nodes) {
    auto it = n.attributes.find("cycle");
    // The mark is read as text: a `cycle` value of another type would make std::get throw and fail
    // the test.
    out[n.id] = it == n.attributes.end() ? "-" : std::get<std::string>(it->second);
  }
  return out;
}

using Groups = std::vector<CycleGroup>;

// Each case runs a graph through annotate_cycles and compares the returned groups whole, so kind,
// member order and group order all count. Expected orders follow collection: in the three-node
// ring a comes first, then c (whose edge points to a), then b (whose edge points to c); with two
// separate pairs, the pair c, d that the first pass finishes last is reported before a, b.
TEST(AnnotateCycles, GroupsKindsAndOrder) {
  struct Case {
    const char* name;
    api::FileGraph graph;
    Groups want;
  };
  // Crate keys are text; crate_k is given to files under two different folders to show that the
  // key, not the id, decides.
  const api::AttrMap crate_k = {{"crate", std::string("k")}};
  const api::AttrMap crate_x = {{"crate", std::string("x")}};
  const api::AttrMap crate_y = {{"crate", std::string("y")}};
  // In the mixed case x and y differ, but c.py has no crate key, so the three-member ring is still
  // reported as a chain.
  const Case cases[] = {
      {"mutual", {{node("a"), node("b")}, {edge("a", "b"), edge("b", "a")}}, {{"mutual", {"a", "b"}}}},
      {"chain in collection order",
       {{node("a"), node("b"), node("c")}, {edge("a", "b"), edge("b", "c"), edge("c", "a")}},
       {{"chain", {"a", "c", "b"}}}},
      {"two cycles, the later finisher first",
       {{node("a"), node("b"), node("c"), node("d")},
        {edge("a", "b"), edge("b", "a"), edge("c", "d"), edge("d", "c")}},
       {{"mutual", {"c", "d"}}, {"mutual", {"a", "b"}}}},
      {"different crates are not reported",
       {{node("x/src/a.rs", crate_x), node("y/src/b.rs", crate_y)},
        {edge("x/src/a.rs", "y/src/b.rs"), edge("y/src/b.rs", "x/src/a.rs")}},
       {}},
      {"same crate",
       {{node("x/src/a.rs", crate_x), node("x/src/b.rs", crate_x)},
        {edge("x/src/a.rs", "x/src/b.rs"), edge("x/src/b.rs", "x/src/a.rs")}},
       {{"mutual", {"x/src/a.rs", "x/src/b.rs"}}}},
      {"the crate attribute wins over the id",
       {{node("x/src/a.rs", crate_k), node("y/src/b.rs", crate_k)},
        {edge("x/src/a.rs", "y/src/b.rs"), edge("y/src/b.rs", "x/src/a.rs")}},
       {{"mutual", {"x/src/a.rs", "y/src/b.rs"}}}},
      {"a crate attribute that is no text is no crate key",
       {{node("x/src/a.rs", {{"crate", std::int64_t{1}}}), node("y/src/b.rs", crate_y)},
        {edge("x/src/a.rs", "y/src/b.rs"), edge("y/src/b.rs", "x/src/a.rs")}},
       {{"mutual", {"x/src/a.rs", "y/src/b.rs"}}}},
      {"no crate keys",
       {{node("a.py"), node("b.py")}, {edge("a.py", "b.py"), edge("b.py", "a.py")}},
       {{"mutual", {"a.py", "b.py"}}}},
      // Without a crate attribute the folders that hold the files make no
      // crate: two packages' `src` folders are one cycle, as two `lib` are.
      {"headers under two src folders",
       {{node("core/src/a.h"), node("utils/src/b.h")},
        {edge("core/src/a.h", "utils/src/b.h"), edge("utils/src/b.h", "core/src/a.h")}},
       {{"mutual", {"core/src/a.h", "utils/src/b.h"}}}},
      {"modules under two src folders, one inside the other",
       {{node("{target}/lib/src/a.py"), node("{target}/lib/other/src/b.py"), node("{target}/src/c.py")},
        {edge("{target}/lib/src/a.py", "{target}/lib/other/src/b.py"),
         edge("{target}/lib/other/src/b.py", "{target}/src/c.py"),
         edge("{target}/src/c.py", "{target}/lib/src/a.py")}},
       {{"chain", {"{target}/lib/src/a.py", "{target}/src/c.py", "{target}/lib/other/src/b.py"}}}},
      {"an id that starts with /src/ makes no crate either",
       {{node("/src/a.ts"), node("pkg/src/b.ts")}, {edge("/src/a.ts", "pkg/src/b.ts"), edge("pkg/src/b.ts", "/src/a.ts")}},
       {{"mutual", {"/src/a.ts", "pkg/src/b.ts"}}}},
      {"a member without a crate key settles it, even after a mismatch",
       {{node("x/src/a.rs", crate_x), node("y/src/b.rs", crate_y), node("c.py")},
        {edge("x/src/a.rs", "y/src/b.rs"), edge("y/src/b.rs", "c.py"), edge("c.py", "x/src/a.rs")}},
       {{"chain", {"x/src/a.rs", "c.py", "y/src/b.rs"}}}},
      {"a self-edge is no cycle", {{node("a")}, {edge("a", "a")}}, {}},
      {"edges of other kinds are no cycle",
       {{node("a"), node("b")}, {edge("a", "b", "mentions"), edge("b", "a", "mentions")}},
       {}},
      {"edges to missing nodes are ignored",
       {{node("a"), node("b")}, {edge("a", "ghost"), edge("ghost", "a"), edge("a", "b"), edge("b", "a")}},
       {{"mutual", {"a", "b"}}}},
      {"empty", {{}, {}}, {}},
  };
  for (const Case& c : cases) {
    // annotate_cycles writes attributes into the graph, so each case runs on a copy of its const
    // graph.
    api::FileGraph g = c.graph;
    EXPECT_EQ(annotate_cycles(g, {"uses"}), c.want) << c.name;
  }
}

// c starts with a stale chain mark; its edge to d forms no cycle, so the call must remove that
// mark while marking a and b.
TEST(AnnotateCycles, MarksMembersAndClearsStaleMarks) {
  api::FileGraph g{{node("a"), node("b"), node("c", {{"cycle", std::string("chain")}}), node("d")},
                   {edge("a", "b"), edge("b", "a"), edge("c", "d")}};
  annotate_cycles(g, {"uses"});
  EXPECT_EQ(marks(g), (std::map<std::string, std::string>{{"a", "mutual"}, {"b", "mutual"}, {"c", "-"}, {"d", "-"}}));
  // Without flow edges every mark goes.
  annotate_cycles(g, {});
  // With no flow kinds no edge counts, so the marks just set on a and b are cleared as well.
  EXPECT_EQ(marks(g), (std::map<std::string, std::string>{{"a", "-"}, {"b", "-"}, {"c", "-"}, {"d", "-"}}));
}

TEST(AnnotateCycles, ALongChainNeedsNoDeepCallStack) {
  // A ring of 200000 nodes: a recursive depth-first search would need a call frame per node along
  // the chain.
  constexpr int kLength = 200000;
  api::FileGraph g;
  for (int i = 0; i < kLength; ++i) g.nodes.push_back(node("n" + std::to_string(i)));
  // The modulo closes the ring: the last node points back to n0, so every node is in one
  // component.
  for (int i = 0; i < kLength; ++i) g.edges.push_back(edge("n" + std::to_string(i), "n" + std::to_string((i + 1) % kLength)));
  auto groups = annotate_cycles(g, {"uses"});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].kind, "chain");
  EXPECT_EQ(groups[0].nodes.size(), static_cast<size_t>(kLength));
}

}  // namespace
}  // namespace graph::cycles
