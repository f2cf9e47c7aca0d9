// What a level read back from a snapshot may name: every id a run writes
// (file names with odd bytes included), and nothing that would place a
// finding outside the analysed folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graph/read_places.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/reader.hpp"

namespace {

// Tests of which node ids, edge ends and cycle members a level read back from a snapshot may
// carry. place_node builds a Node from only an id, a kind and a parent, with the fixed name "n"
// and no attributes, so each case differs only in what node_fault looks at. node_fault and
// level_ends_fault return nullopt when they accept and the exact message when they refuse; the
// tests compare messages word for word. The last test writes a real snapshot, alters its text, and
// checks that snapshot_from_text adds language, level and line/column to the same message, while
// snapshot_from_value leaves the position out.
api::Node place_node(std::string id, std::string kind = "file", std::optional<std::string> parent = std::nullopt) {
  return api::Node{std::move(id), std::move(kind), "n", std::move(parent), {}};
}

// Ids that look odd but that a run can write must pass. A backslash or `..` inside one
// `/`-separated part is plain bytes, not a separator. Control and non-ASCII bytes are allowed, and
// a part may begin with dots or hold `#`. A function id passes when it begins with its parent file
// and `#`. An external node passes by its kind, whatever its prefix.
TEST(ReadPlaces, NodesARunWritesAreKept) {
  const api::Node kept[] = {
      place_node("{target}/src/a.rs"),
      place_node("{target}/a"),
      // names a file system allows, as a run writes them
      place_node("{target}/dir/back\\slash\\..\\x.py"),
      place_node("{target}/ctl\x01\x7f.go"),
      place_node("{target}/bad\xEF\xBF\xBDname.c"),
      place_node("{target}/...py"),
      place_node("{target}/.hidden/.x"),
      place_node("{target}/a#b.py"),
      // functions, named after their file
      place_node("{target}/src/a.rs#main@4", "fn", "{target}/src/a.rs"),
      place_node("{target}/a.js##private@2", "method", "{target}/a.js"),
      place_node("{target}/a.cpp#operator/@9", "function", "{target}/a.cpp"),
      // external nodes, whatever prefix a project gives them
      place_node("ext:react", "external"),
      place_node("ext:github.com/x/y", "external"),
      place_node("/etc/stdio.h", "external"),
  };
  // The id is streamed into the failure message because the array elements have no label of their
  // own.
  for (const api::Node& n : kept) EXPECT_EQ(graph::node_fault(n), std::nullopt) << n.id;
}

// `ext:react` is refused here because place_node gives it the kind "file", so the external
// exemption rests on the kind and not on the prefix. Empty parts (from `//` or a trailing `/`),
// `.`, `..`, an absolute path and a foreign scheme all break the path rule.
TEST(ReadPlaces, NodesNoRunWritesAreRefused) {
  // This is the shared tail of the path message, and each case puts "node `<id>`" before it. In
  // the message, a NUL or escape byte in the id is shown as a `\xNN` escape. The id holding a NUL
  // is built with the explicit length 12, so the byte stays in the string. An empty id gets its
  // own message whatever its kind.
  const std::string below = " is no plain path below `{target}/` (a part empty, `.` or `..`, or outside it) and no "
                            "external node";
  const struct {
    api::Node node;
    std::string fault;
  } cases[] = {
      {place_node("{target}/../../../etc/passwd"), "node `{target}/../../../etc/passwd`" + below},
      {place_node("{target}/a/./b"), "node `{target}/a/./b`" + below},
      {place_node("{target}/a//b"), "node `{target}/a//b`" + below},
      {place_node("{target}/a/"), "node `{target}/a/`" + below},
      {place_node("{target}/"), "node `{target}/`" + below},
      {place_node("{target}//etc/passwd"), "node `{target}//etc/passwd`" + below},
      {place_node("/etc/passwd"), "node `/etc/passwd`" + below},
      {place_node("javascript:alert(1)"), "node `javascript:alert(1)`" + below},
      {place_node("ext:react"), "node `ext:react`" + below},
      // marked external, but of another kind than every external node a run writes
      {[] {
         // The external attribute alone exempts nothing: with the kind "module" the node still
         // falls under the path rule.
         api::Node marked = place_node("/etc/passwd", "module");
         marked.attributes["external"] = true;
         return marked;
       }(),
       "node `/etc/passwd`" + below},
      {place_node("{cargo}/registry/a.rs"), "node `{cargo}/registry/a.rs`" + below},
      {place_node(std::string("{target}/a\0b", 12)), "node `{target}/a\\x00b`" + below},
      {place_node("\x1b[2Jx"), "node `\\x1b[2Jx`" + below},
      {place_node(""), "a node has an empty id"},
      {place_node("", "external"), "a node has an empty id"},
      {place_node("{target}/a.rs#f@1", "fn", "{target}/../a.rs"),
       "node `{target}/a.rs#f@1` has the parent `{target}/../a.rs`, which is no plain path below `{target}/`"},
      {place_node("{target}/b.rs#f@1", "fn", "{target}/a.rs"),
       "node `{target}/b.rs#f@1` is not named after its file `{target}/a.rs`"},
      {place_node("{target}/a.rs#", "fn", "{target}/a.rs"),
       "node `{target}/a.rs#` is not named after its file `{target}/a.rs`"},
      {place_node("{target}/a.rs/../../x", "fn", "{target}/a.rs"),
       "node `{target}/a.rs/../../x` is not named after its file `{target}/a.rs`"},
  };
  // ASSERT guards the dereference below. If it fails, it ends the whole test, so later cases go
  // unchecked in that run.
  for (const auto& c : cases) {
    const auto fault = graph::node_fault(c.node);
    ASSERT_TRUE(fault.has_value()) << c.node.id;
    EXPECT_EQ(*fault, c.fault) << c.node.id;
  }
}

// This is a sound level: two files that use each other, one use of an external node, and a
// "mutual" cycle over both files.
graph::LevelGraph two_files() {
  graph::LevelGraph level;
  level.nodes = {place_node("{target}/a.py"), place_node("{target}/b.py"), place_node("ext:os", "external")};
  level.edges = {api::Edge{"{target}/a.py", "{target}/b.py", "uses", 1, {}},
                 api::Edge{"{target}/a.py", "ext:os", "uses", 2, {}},
                 api::Edge{"{target}/b.py", "{target}/a.py", "uses", 1, {}}};
  level.cycles = {graph::CycleGroup{"mutual", {"{target}/a.py", "{target}/b.py"}}};
  return level;
}

TEST(ReadPlaces, EdgesAndCyclesNameNodesOfTheirLevel) {
  // An empty level has nothing to check and is accepted.
  EXPECT_EQ(graph::level_ends_fault(two_files()), std::nullopt);
  EXPECT_EQ(graph::level_ends_fault(graph::LevelGraph{}), std::nullopt);
  // Edges and cycles are counted from 1 in messages, so edges[0] is "edge 1" and edges[2] is "edge
  // 3". An edge may end at an external node, as edge 2 of two_files does, but may not leave one. A
  // cycle may name neither an external node nor no node at all.
  const struct {
    const char* name;
    void (*change)(graph::LevelGraph&);
    const char* fault;
  } cases[] = {
      {"an edge to no node",
       [](graph::LevelGraph& l) { l.edges[0].target = api::SharedText("{target}/../b.py"); },
       "edge 1 (`{target}/a.py` to `{target}/../b.py`) reaches no node of the level"},
      {"an edge from no node",
       [](graph::LevelGraph& l) { l.edges[2].source = api::SharedText("/etc/passwd"); },
       "edge 3 (`/etc/passwd` to `{target}/a.py`) leaves no node of the level"},
      {"an edge from an external node",
       [](graph::LevelGraph& l) { l.edges[2].source = api::SharedText("ext:os"); },
       "edge 3 (`ext:os` to `{target}/a.py`) leaves an external node"},
      {"a cycle of no node", [](graph::LevelGraph& l) { l.cycles[0].nodes.clear(); },
       "cycle 1 (`mutual`) names no node"},
      {"a cycle naming an absent node",
       [](graph::LevelGraph& l) { l.cycles.push_back(graph::CycleGroup{"chain", {"{target}/a.py", "{target}/c.py"}}); },
       "cycle 2 (`chain`) names `{target}/c.py`, no node of the level"},
      {"a cycle through an external node",
       [](graph::LevelGraph& l) { l.cycles[0].nodes.push_back("ext:os"); },
       "cycle 1 (`mutual`) names the external node `ext:os`"},
  };
  for (const auto& c : cases) {
    // Each case changes a fresh copy, so no change carries over into the next case.
    graph::LevelGraph level = two_files();
    c.change(level);
    const auto fault = graph::level_ends_fault(level);
    ASSERT_TRUE(fault.has_value()) << c.name;
    EXPECT_EQ(*fault, c.fault) << c.name;
  }
}

// Read back, a snapshot tells what it refuses with the language, the level
// and the place in its text; on the value route, without the place.
TEST(ReadPlaces, ASnapshotReadBackNamesThePlace) {
  // The level is stored under the language "javascript" and the level "files", which the scope
  // prefix below must match.
  graph::LanguageSnapshot js;
  js.graphs["files"] = two_files();
  graph::Snapshot s = graph::Snapshot::create("vorlix report", "/w", "/w/p", {"javascript"}, std::nullopt,
                                              {{"vorlix", "5.0.4"}}, {}, std::nullopt, {}, {{"javascript", js}});
  // The pretty style puts each array element on its own indented line. The cycle replacement below
  // depends on that layout.
  const std::string sound = graph::write_snapshot(s, jsonio::Style::Pretty);
  // The unaltered text must read back, so every refusal below comes from its replacement alone.
  ASSERT_TRUE(graph::snapshot_from_text(sound).ok());
  // replaced swaps every occurrence in a copy of the sound text. It resumes searching after the
  // inserted text, so a `to` that contains `from` is not matched again.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = sound;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  // " at line L column C" of the byte `at` of the text.
  const auto position = [](const std::string& text, std::size_t at) {
    const std::size_t line_start = text.rfind('\n', at) + 1;  // 0 on the first line
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    return " at line " + std::to_string(line) + " column " + std::to_string(at - line_start + 1);
  };
  const std::string scope = "language `javascript`, level `files`: ";
  {
    // Node id, edge ends and cycle member all change together here, so they still match one
    // another; only the node's own path rule can fail.
    const std::string text = replaced("{target}/a.py", "{target}/../../../etc/passwd");
    auto read = graph::snapshot_from_text(text);
    ASSERT_FALSE(read.ok());
    // at the node, which comes after the edges and the cycle that name it
    const std::size_t node = text.rfind('{', text.find("\"id\": \"{target}/../../../etc/passwd\""));
    EXPECT_EQ(read.error().message(), scope +
                                          "node `{target}/../../../etc/passwd` is no plain path below `{target}/` (a "
                                          "part empty, `.` or `..`, or outside it) and no external node" +
                                          position(text, node));
  }
  {
    // the cycle's member alone, not the edge's end
    const std::string text = replaced("  \"{target}/b.py\"\n", "  \"{target}/c.py\"\n");
    // The match needs the indentation and the trailing newline that only the cycle's last member
    // has. The node id and the edge ends keep naming b.py, so only the cycle check fails.
    auto read = graph::snapshot_from_text(text);
    ASSERT_FALSE(read.ok());
    // at the level's name
    EXPECT_EQ(read.error().message(), scope + "cycle 1 (`mutual`) names `{target}/c.py`, no node of the level" +
                                          position(text, text.find("\"files\":")));
    // The same text is parsed first and handed over as a value that carries no text positions, so
    // the message ends right after the fault.
    auto value = graph::snapshot_from_value(*jsonio::parse(text));
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error().message(), scope + "cycle 1 (`mutual`) names `{target}/c.py`, no node of the level");
  }
}

}  // namespace
