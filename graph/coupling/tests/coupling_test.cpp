// Edge normalisation and fan-in / fan-out.
#include "graph/coupling/coupling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "graph/coupling/text_index.hpp"

namespace graph::coupling {
namespace {

using I = std::int64_t;

// Builds a node with the given id, a kind of "file" unless told otherwise, and the given
// attributes.
api::Node node(std::string id, std::string kind = "file", api::AttrMap attrs = {}) {
  api::Node n;
  n.id = std::move(id);
  n.kind = std::move(kind);
  n.attributes = std::move(attrs);
  return n;
}

// The line is absent unless given, so edge_texts prints no "@" part for such an edge.
api::Edge edge(std::string s, std::string t, std::string kind = "uses", std::optional<uint32_t> line = {}) {
  api::Edge e;
  e.source = std::move(s);
  e.target = std::move(t);
  e.kind = std::move(kind);
  e.line = line;
  return e;
}

// Node ids in list order, so a comparison checks the order that normalize_edges leaves as well as
// which nodes remain.
std::vector<std::string> ids(const api::FileGraph& g) {
  std::vector<std::string> out;
  for (const auto& n : g.nodes) out.push_back(n.id);
  return out;
}

// Each edge as "source>target:kind" with "@line" only when a line is set: edge("a", "b", "uses",
// 7) prints "a>b:uses@7".
std::vector<std::string> edge_texts(const api::FileGraph& g) {
  std::vector<std::string> out;
  for (const auto& e : g.edges)
    out.push_back(e.source + ">" + e.target + ":" + e.kind + (e.line ? "@" + std::to_string(*e.line) : ""));
  return out;
}

using Strings = std::vector<std::string>;

TEST(NormalizeEdges, DropsSelfEdgesDuplicatesAndUnreferencedExternals) {
  struct Case {
    const char* name;
    api::FileGraph graph;
    Strings nodes;
    Strings edges;
  };
  // In the cases, "m" has the boolean `external` true and no edge points to it, so it is dropped;
  // "t" has the string "true", which is_external does not count, so it stays. "a/x" sorts between
  // "a" and "b" because "/" comes before "b" in byte order.
  const Case cases[] = {
      {"self-edge, the node's only edge", {{node("a")}, {edge("a", "a")}}, {"a"}, {}},
      {"duplicates keep the first, with its line",
       {{node("a"), node("b")}, {edge("a", "b", "uses", 7), edge("a", "b", "uses", 3)}},
       {"a", "b"},
       {"a>b:uses@7"}},
      {"different kinds are kept",
       {{node("a"), node("b")}, {edge("a", "b", "uses"), edge("a", "b", "imports")}},
       {"a", "b"},
       {"a>b:imports", "a>b:uses"}},
      {"external targeted only by a self-edge is removed",
       {{node("x", "external"), node("a")}, {edge("x", "x")}},
       {"a"},
       {}},
      {"external only a source is removed, its edges stay",
       {{node("x", "external"), node("a")}, {edge("x", "a")}},
       {"a"},
       {"x>a:uses"}},
      {"targeted external stays; external attribute true counts as external",
       {{node("serde", "external"), node("m", "module", {{"external", true}}),
         node("t", "module", {{"external", std::string("true")}}), node("a")},
        {edge("a", "serde")}},
       {"a", "serde", "t"},
       {"a>serde:uses"}},
      {"sorted by id and by source, target, kind",
       {{node("b"), node("a/x"), node("a")},
        {edge("b", "a", "z"), edge("a/x", "b"), edge("a", "b"), edge("b", "a", "y"), edge("a", "a/x")}},
       {"a", "a/x", "b"},
       {"a>a/x:uses", "a>b:uses", "a/x>b:uses", "b>a:y", "b>a:z"}},
  };
  // Each case works on a copy because normalize_edges changes the graph in place; the case name is
  // printed with any failure.
  for (const Case& c : cases) {
    api::FileGraph g = c.graph;
    normalize_edges(g);
    EXPECT_EQ(ids(g), c.nodes) << c.name;
    EXPECT_EQ(edge_texts(g), c.edges) << c.name;
  }
}

// The same result built the plain way: a set of seen keys, then stable sorts
// of the texts themselves.
api::FileGraph reference_normalize(api::FileGraph g) {
  // A self-edge is skipped before it reaches `seen`, and insert fails on a repeated key, so the
  // first edge of each (source, target, kind) is the one kept, with its line.
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  std::vector<api::Edge> kept;
  for (const auto& e : g.edges) {
    if (e.source == e.target || !seen.insert({e.source, e.target, e.kind}).second) continue;
    kept.push_back(e);
  }
  // The views point into `kept`, which stays in place until the move below, after the last use of
  // `targets`.
  std::unordered_set<std::string_view> targets;
  for (const auto& e : kept) targets.insert(e.target);
  prune_unreferenced_externals(g.nodes, targets);
  // Stable sorts keep nodes with equal ids, and equal edges, in their input order, as
  // normalize_edges does by ranking equal keys by position.
  std::stable_sort(g.nodes.begin(), g.nodes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return std::tie(a.source, a.target, a.kind) < std::tie(b.source, b.target, b.kind);
  });
  g.edges = std::move(kept);
  return g;
}

TEST(NormalizeEdges, MatchesThePlainWayOnRandomGraphs) {
  // A fixed seed makes every run draw the same 50 graphs.
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    std::uniform_int_distribution<int> pick(0, 12), kind(0, 2), lines(0, 5);
    api::FileGraph g;
    // Every third id gets "/x", so "n1" prefixes "n1/x", and every fourth node is external. The
    // attribute `i` tells apart nodes that share an id, so a change in their order fails the
    // comparison.
    for (int i = 0; i < 10; ++i) {
      // Repeated ids, ids that prefix each other, some externals.
      g.nodes.push_back(node("n" + std::to_string(pick(rng)) + (i % 3 ? "" : "/x"), i % 4 ? "file" : "external",
                             {{"i", std::int64_t{i}}}));
    }
    for (int i = 0; i < 40; ++i) {
      g.edges.push_back(edge("n" + std::to_string(pick(rng)), "n" + std::to_string(pick(rng)) + (i % 5 ? "" : "/x"),
                             kind(rng) ? "uses" : "use", static_cast<uint32_t>(lines(rng))));
    }
    api::FileGraph got = g;
    normalize_edges(got);
    // The whole graphs are compared: nodes with their attributes, and edges with their lines.
    EXPECT_EQ(got, reference_normalize(g)) << "round " << round;
  }
}

// Plugins mostly give their edges in order, a file's edges sharing its id:
// such edges are cleaned in place, and must come out as any others do.
TEST(NormalizeEdges, MatchesThePlainWayOnOrderedEdgesThatShareTheirEnds) {
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    std::uniform_int_distribution<int> pick(0, 12), kind(0, 2), lines(0, 5);
    // Each id is built once and copied into its edges, so the edges share characters and the
    // look-ups that compare places, not texts, are exercised.
    std::vector<api::SharedText> ends;  // each id made once, shared by its edges
    for (int i = 0; i <= 12; ++i) ends.emplace_back("{target}/package/file" + std::to_string(i) + ".go");
    api::FileGraph g;
    for (int i = 0; i < 10; ++i) {
      g.nodes.push_back(node(std::string(ends[static_cast<size_t>(pick(rng))]), i % 4 ? "file" : "external"));
    }
    for (int i = 0; i < 60; ++i) {
      api::Edge e;
      e.source = ends[static_cast<size_t>(pick(rng))];
      e.target = ends[static_cast<size_t>(pick(rng))];
      e.kind = std::array{"use", "uses", "import"}[static_cast<size_t>(kind(rng))];
      e.line = static_cast<uint32_t>(lines(rng));
      g.edges.push_back(std::move(e));
    }
    // In order, repeats and self-edges still among them (the first of each
    // repeat keeps its line); in a few rounds one edge is out of order.
    std::stable_sort(g.edges.begin(), g.edges.end(), [](const api::Edge& a, const api::Edge& b) {
      return std::tie(a.source, a.target, a.kind) < std::tie(b.source, b.target, b.kind);
    });
    if (round % 10 == 9) std::swap(g.edges.front(), g.edges.back());
    api::FileGraph got = g;
    normalize_edges(got);
    EXPECT_EQ(got, reference_normalize(g)) << "round " << round;
  }
}

// The index starts at 16 slots for 4 expected texts and must grow to hold 700. For i from 700
// upward each text is a repeat, so it gets back i % 700, its number from first sight.
TEST(TextIndex, NumbersTextsInOrderOfFirstSightAndGrows) {
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) texts.push_back("t" + std::to_string(i % 700));
  TextIndex index(4);
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(index.number(texts[i]), i % 700);
  EXPECT_EQ(index.size(), 700u);
  EXPECT_EQ(index.find("t699"), 699u);
  EXPECT_EQ(index.find("t700"), TextIndex::kNone);
  EXPECT_EQ(index.text(5), "t5");
}

// find on a text not yet numbered remembers the miss as kNone at that text's place. number refuses
// a remembered kNone, so it still numbers `a` 0. a_apart is met at other characters, so it is
// found by hashing and comparing.
TEST(SharedTextIndex, NumbersByTextWhereverItsCharactersLie) {
  SharedTextIndex index(4);
  const api::SharedText a("{target}/a/a00001.go");
  const api::SharedText a_again = a;                        // the same characters
  const api::SharedText a_apart("{target}/a/a00001.go");   // equal characters elsewhere
  const std::string b = "{target}/b/b00001.go";
  EXPECT_EQ(index.find(a), TextIndex::kNone);
  EXPECT_EQ(index.number(a), 0u);  // not the miss that find saw
  EXPECT_EQ(index.number(a_again), 0u);
  EXPECT_EQ(index.number(a_apart), 0u);
  EXPECT_EQ(index.find(b), TextIndex::kNone);
  EXPECT_EQ(index.number(b), 1u);
  EXPECT_EQ(index.find(b), 1u);
  EXPECT_EQ(index.find(a_apart), 0u);
  EXPECT_EQ(index.index().size(), 2u);
}

// fan_in / fan_out / fan_out_external of each internal node, absent as 0.
std::map<std::string, std::string> counts(const api::FileGraph& g) {
  std::map<std::string, std::string> out;
  for (const auto& n : g.nodes) {
    std::string text;
    for (const char* key : {"fan_in", "fan_out", "fan_out_external"}) {
      auto it = n.attributes.find(key);
      text += it == n.attributes.end() ? "-" : std::to_string(std::get<I>(it->second));
      text += key == std::string("fan_out_external") ? "" : "/";
    }
    out[n.id] = text;
  }
  return out;
}

// In "three edges to two external nodes" the uses and imports edges from a to x make one pair, and
// y adds a second: fan_out_external 2. In "hub", a, b and c give hub fan_in 3, and hub's edge back
// gives a fan_in 1.
TEST(AnnotateCoupling, CountsDistinctFlowNeighbours) {
  struct Case {
    const char* name;
    api::FileGraph graph;
    FlowKinds flow;
    std::map<std::string, std::string> want;  // in/out/external
  };
  const Case cases[] = {
      {"two flow kinds between the same nodes count once",
       {{node("a"), node("b")}, {edge("a", "b", "uses"), edge("a", "b", "imports")}},
       {"uses", "imports"},
       {{"a", "-/1/-"}, {"b", "1/-/-"}}},
      {"a kind outside the flow set counts nothing",
       {{node("a"), node("b")}, {edge("a", "b", "mentions")}},
       {"uses"},
       {{"a", "-/-/-"}, {"b", "-/-/-"}}},
      {"edges from externals count nowhere",
       {{node("x", "external"), node("b")}, {edge("x", "b")}},
       {"uses"},
       {{"b", "-/-/-"}, {"x", "-/-/-"}}},
      {"three edges to two external nodes",
       {{node("a"), node("x", "external"), node("y", "other", {{"external", true}})},
        {edge("a", "x"), edge("a", "x", "imports"), edge("a", "y")}},
       {"uses", "imports"},
       {{"a", "-/-/2"}, {"x", "-/-/-"}, {"y", "-/-/-"}}},
      {"an edge to a missing node is an ordinary outgoing edge",
       {{node("a")}, {edge("a", "ghost")}},
       {"uses"},
       {{"a", "-/1/-"}}},
      {"repeated neighbours inside and outside, from one node, count once each",
       {{node("a"), node("b"), node("x", "external"), node("c")},
        {edge("a", "x"), edge("a", "b"), edge("a", "x", "imports"), edge("a", "b", "imports"), edge("c", "a")}},
       {"uses", "imports"},
       {{"a", "1/1/1"}, {"b", "1/-/-"}, {"c", "-/1/-"}, {"x", "-/-/-"}}},
      {"hub",
       {{node("a"), node("b"), node("c"), node("hub")},
        {edge("a", "hub"), edge("b", "hub"), edge("c", "hub"), edge("hub", "a")}},
       {"uses"},
       {{"a", "1/1/-"}, {"b", "-/1/-"}, {"c", "-/1/-"}, {"hub", "3/1/-"}}},
  };
  for (const Case& c : cases) {
    api::FileGraph g = c.graph;
    annotate_coupling(g, c.flow);
    EXPECT_EQ(counts(g), c.want) << c.name;
  }
}

// With no flow kinds no pair is counted, so every internal count is zero and set_count_attr erases
// all three attributes from "a". "x" is external, so it is skipped and keeps its fan_in of 9.
TEST(AnnotateCoupling, EmptyFlowSetClearsEarlierCountsButLeavesExternals) {
  api::FileGraph g{{node("a", "file", {{"fan_in", I{4}}, {"fan_out", I{2}}, {"fan_out_external", I{1}}}),
                    node("x", "external", {{"fan_in", I{9}}})},
                   {edge("a", "x")}};
  annotate_coupling(g, {});
  EXPECT_EQ(g.nodes[0].attributes, api::AttrMap{});
  EXPECT_EQ(g.nodes[1].attributes, (api::AttrMap{{"fan_in", I{9}}}));
  EXPECT_EQ(g.edges.size(), 1u);
}

// A count of 0 erases the existing fan_in; a count of 2 adds fan_out as an integer.
TEST(SetCountAttr, ZeroRemoves) {
  api::Node n = node("a", "file", {{"fan_in", I{3}}});
  set_count_attr(n, "fan_in", 0);
  set_count_attr(n, "fan_out", 2);
  EXPECT_EQ(n.attributes, (api::AttrMap{{"fan_out", I{2}}}));
}

}  // namespace
}  // namespace graph::coupling
