/*
 * Checks canonicalize_snapshot_json by parsing text, canonicalizing it in place and writing it
 * compactly. Arrays under a "nodes" key are sorted by id bytes, and arrays under an "edges" key by
 * source, target and kind. Equal entries keep their input order. Sorting happens at any depth but
 * not under other keys. The result is idempotent, and a value nested 100000 levels deep must not
 * exhaust the stack.
 */
#include "graph/canonical.hpp"

#include <gtest/gtest.h>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace {

// A failed parse is reported along with the offending text.
std::string canonical(const std::string& text) {
  auto v = jsonio::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  graph::canonicalize_snapshot_json(*v);
  return jsonio::write(*v, jsonio::Style::Compact);
}

// "B" comes before "a" because upper-case bytes are smaller, and "a-b" comes before "a/b" because
// '-' is below '/'.
TEST(CanonicalOrder, NodesByIdInByteOrder) {
  EXPECT_EQ(canonical(R"({"nodes":[{"id":"b"},{"id":"B"},{"id":"a/b"},{"id":"a-b"},{"id":"a"}]})"),
            R"({"nodes":[{"id":"B"},{"id":"a"},{"id":"a-b"},{"id":"a/b"},{"id":"b"}]})");
  // bytes compare unsigned: non-ASCII after ASCII, shorter prefix first
  EXPECT_EQ(canonical("{\"nodes\":[{\"id\":\"\xC3\xA9\"},{\"id\":\"z\"},{\"id\":\"zz\"},{\"id\":\"Z\"}]}"),
            "{\"nodes\":[{\"id\":\"Z\"},{\"id\":\"z\"},{\"id\":\"zz\"},{\"id\":\"\xC3\xA9\"}]}");
}

// The entries with id 5, with no id, with the empty id, and the bare array all lead in input
// order. The two "a" entries keep their n order.
TEST(CanonicalOrder, StableAndMissingKeysFirst) {
  EXPECT_EQ(canonical(R"({"nodes":[{"id":"a","n":1},{"id":"x"},{"id":"a","n":2},{"id":5},{"k":1},{"id":""},[]]})"),
            R"({"nodes":[{"id":5},{"k":1},{"id":""},[],{"id":"a","n":1},{"id":"a","n":2},{"id":"x"}]})");
}

// Edges are ordered by source, then target, then kind. Among the x→a edges, "has" precedes "uses",
// and the two "has" edges keep their input order.
TEST(CanonicalOrder, EdgesBySourceTargetKind) {
  EXPECT_EQ(canonical(R"({"edges":[{"source":"x","target":"y","kind":"uses"},{"source":"x","target":"a","kind":"uses"},)"
                      R"({"source":"a","target":"z","kind":"imports"},{"source":"x","target":"a","kind":"has","n":1},)"
                      R"({"source":"x","target":"a","kind":"has","n":2}]})"),
            R"({"edges":[{"kind":"imports","source":"a","target":"z"},{"kind":"has","n":1,"source":"x","target":"a"},)"
            R"({"kind":"has","n":2,"source":"x","target":"a"},{"kind":"uses","source":"x","target":"a"},)"
            R"({"kind":"uses","source":"x","target":"y"}]})");
}

// The array under "other" and the nodes of a cycle keep their order, a "nodes" string is
// untouched, and the empty "edges" object survives.
TEST(CanonicalOrder, AtEveryDepthOnlyUnderNodesAndEdges) {
  // a cycle's member list keeps its order; arrays under other keys too
  EXPECT_EQ(canonical(R"({"languages":{"rust":{"graphs":{"files":{"cycles":[{"kind":"chain","nodes":["c","a","b"]}],)"
                      R"("nodes":[{"id":"b"},{"id":"a"}],"other":[{"id":"b"},{"id":"a"}]}}}},)"
                      R"("list":[{"nodes":[{"id":"2"},{"id":"1"}]}],"nodes":"not an array","edges":{}})"),
            R"({"edges":{},"languages":{"rust":{"graphs":{"files":{"cycles":[{"kind":"chain","nodes":["c","a","b"]}],)"
            R"("nodes":[{"id":"a"},{"id":"b"}],"other":[{"id":"b"},{"id":"a"}]}}}},)"
            R"("list":[{"nodes":[{"id":"1"},{"id":"2"}]}],"nodes":"not an array"})");
  // nodes inside a node list are sorted as well
  EXPECT_EQ(canonical(R"({"nodes":[{"id":"b","nodes":[{"id":"y"},{"id":"x"}]},{"id":"a"}]})"),
            R"({"nodes":[{"id":"a"},{"id":"b","nodes":[{"id":"x"},{"id":"y"}]}]})");
}

TEST(CanonicalOrder, SmallAndCanonicalValuesUnchanged) {
  for (const char* text : {R"({"nodes":[]})", R"({"nodes":[{"id":"z"}]})", R"([1,"a",null])", R"("x")",
                           R"({"nodes":[{"id":"a"},{"id":"b"}],"edges":[{"source":"a"},{"source":"b"}]})"}) {
    // Canonicalizing twice must equal canonicalizing once.
    EXPECT_EQ(canonical(text), canonical(canonical(text)));
    // Already-canonical input, and values with no node or edge arrays, must be written exactly as
    // a plain round trip writes them.
    EXPECT_EQ(canonical(text), jsonio::write(*jsonio::parse(text), jsonio::Style::Compact));
  }
}

TEST(CanonicalOrder, DeepValuesDoNotExhaustTheStack) {
  jsonio::Value v = jsonio::Value::array();
  jsonio::Value* cur = &v;
  // Builds a chain of 100000 nested single-element arrays.
  for (int i = 0; i < 100000; ++i) {
    cur->push_back(jsonio::Value::array());
    cur = &(*cur)[0];
  }
  graph::canonicalize_snapshot_json(v);
  // Reaching this line without a crash is the whole check.
  SUCCEED();
}

}  // namespace
