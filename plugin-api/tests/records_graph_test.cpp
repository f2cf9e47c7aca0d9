// Nodes, edges and their named values as JSON.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/json/tests/both_routes.hpp"
#include "plugin-api/record_codec.hpp"

namespace {

using api::AttrValue;
using api::Edge;
using api::Node;
using jsonio::Style;
using jsonio::testing::expect_read;
using jsonio::testing::expect_refused;

// Writes any record (Node, Edge, AttrValue or a map) in the compact style, so every expectation
// below is one line of JSON with no spaces.
std::string compact(const auto& record) { return jsonio::to_text(record, Style::Compact); }

// The expected text mixes fixed fields and named values in one byte order of their names: "fan_in"
// comes before "id", and "sloc" comes after "parent".
TEST(NodeJson, FixedKeysAndValuesInterleaveInByteOrder) {
  // By position: id "src/a.rs", kind "file", name "a.rs", parent "src", and no named values.
  Node n{"src/a.rs", "file", "a.rs", "src", {}};
  // The int64 alternative is written as 12 with no fraction, while the double alternative keeps
  // 2.5; the written form follows the variant's alternative.
  n.attributes["sloc"] = std::int64_t{12};
  n.attributes["fan_in"] = 2.5;
  EXPECT_EQ(compact(n), R"({"fan_in":2.5,"id":"src/a.rs","kind":"file","name":"a.rs","parent":"src","sloc":12})");
  // no parent: no key; an empty name is still written
  Node bare{"x", "external", "", std::nullopt, {}};
  EXPECT_EQ(compact(bare), R"({"id":"x","kind":"external","name":""})");
  // the generic value gives the same text
  EXPECT_EQ(jsonio::write(jsonio::to_value(n), Style::Compact), compact(n));
}

// By position: source "a", target "b", kind "uses", no line. An absent line gives no key at all.
TEST(EdgeJson, LineOnlyWhenKnown) {
  Edge e{"a", "b", "uses", std::nullopt, {}};
  EXPECT_EQ(compact(e), R"({"kind":"uses","source":"a","target":"b"})");
  // The top of the u32 range, which is written in full; LineRange shows it also reads back.
  e.line = 4294967295u;
  e.attributes["weight"] = true;
  EXPECT_EQ(compact(e), R"({"kind":"uses","line":4294967295,"source":"a","target":"b","weight":true})");
}

// A double that is whole keeps ".0" and -0.0 keeps its sign, so each reads back as a double. NaN
// and infinity have no JSON form and become null when standing alone. "42" stays quoted, so it is
// not read as a number.
TEST(AttrValueJson, WrittenForms) {
  const struct {
    AttrValue value;
    const char* text;
  } cases[] = {
      {true, "true"},
      {std::int64_t{3}, "3"},
      {std::int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
      {3.0, "3.0"},
      {-0.0, "-0.0"},
      {std::nan(""), "null"},
      {HUGE_VAL, "null"},
      {std::string("42"), R"("42")"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonio::to_text(c.value, Style::Compact), c.text);
}

// A read takes the first alternative that fits. "3" is an integer, while "3.0" and "1e3" are
// doubles. One past the int64 maximum, and the u64 maximum, fall through to double. "-0" gives a
// double, because an integer zero has no sign. Quoted text stays text, even "true".
TEST(AttrValueJson, ReadTriesBooleanIntegerDoubleText) {
  const struct {
    const char* text;
    AttrValue expected;
  } cases[] = {
      {"false", false},
      {"3", std::int64_t{3}},
      {"-3", std::int64_t{-3}},
      {"3.0", 3.0},
      {"1e3", 1000.0},
      {"9223372036854775807", std::int64_t{9223372036854775807}},
      {"-9223372036854775808", std::int64_t{-9223372036854775807 - 1}},
      {"9223372036854775808", 9223372036854775808.0},
      {"18446744073709551615", 18446744073709551615.0},
      {"-0", -0.0},
      {R"("42")", std::string("42")},
      {R"("true")", std::string("true")},
      {R"("")", std::string("")},
  };
  for (const auto& c : cases) {
    const AttrValue v = expect_read<AttrValue>(c.text);
    // The index check reports a wrong alternative, such as int64 3 where double 3.0 was wanted,
    // apart from a wrong value.
    EXPECT_EQ(v.index(), c.expected.index()) << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of "-0" is checked here with signbit.
  EXPECT_TRUE(std::signbit(std::get<double>(expect_read<AttrValue>("-0"))));
  // Null, arrays and objects fit none of the alternatives.
  for (const char* bad : {"null", "[]", "[1]", "{}"})
    expect_refused<AttrValue>(bad, "data did not match any variant of untagged enum AttrValue");
}

// Every key that is not a Node field goes into attributes, whatever its name: "Kind" (which
// differs from "kind" only by case), the empty name, and "line" and "source", which are Edge
// fields but not Node fields. An explicit "parent":null reads as no parent.
TEST(NodeJson, ReadKeepsUnknownKeysAsValues) {
  const Node n = expect_read<Node>(
      R"({"id":"a","kind":"file","name":"a","Kind":"K","":1,"line":7,"source":"s","parent":null,"x":2.5})");
  EXPECT_EQ(n.parent, std::nullopt);
  const api::AttrMap expected{{"", std::int64_t{1}}, {"Kind", std::string("K")}, {"line", std::int64_t{7}},
                              {"source", std::string("s")}, {"x", 2.5}};
  EXPECT_EQ(n.attributes, expected);
  // and they are written back, the empty name included
  EXPECT_EQ(compact(n), R"({"":1,"Kind":"K","id":"a","kind":"file","line":7,"name":"a","source":"s","x":2.5})");

  // For an Edge, "id" and "name" are unknown keys, so they become its two named values;
  // "line":null gives no line.
  const Edge e = expect_read<Edge>(R"({"source":"a","target":"b","kind":"uses","line":null,"id":"i","name":"n"})");
  EXPECT_EQ(e.line, std::nullopt);
  EXPECT_EQ(e.attributes.size(), 2u);
  EXPECT_EQ(compact(e), R"({"id":"i","kind":"uses","name":"n","source":"a","target":"b"})");
}

// A Node has no array form, so even a three-string array is refused. A null name is refused, since
// name is a required string. A named value that is null or an object is refused.
TEST(NodeJson, Refusals) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[]", "invalid type: sequence, expected struct Node"},
      {R"(["a","b","c"])", "invalid type: sequence, expected struct Node"},
      {R"("a")", "invalid type: string \"a\", expected struct Node"},
      {R"({"id":"a","kind":"file"})", "missing field `name`"},
      {R"({"name":"a"})", "missing field `id`"},
      {R"({"id":"a","kind":"file","name":null})", "invalid type: unit value, expected a string"},
      {R"({"id":"a","kind":"file","name":"a","parent":3})", "invalid type: integer `3`, expected a string"},
      {R"({"id":"a","kind":"file","name":"a","cycle":null})",
       "data did not match any variant of untagged enum AttrValue"},
      {R"({"id":"a","kind":"file","name":"a","m":{"x":1}})",
       "data did not match any variant of untagged enum AttrValue"},
      // required keys are checked before any value is looked at
      {R"({"id":"a","bad":null,"name":"a"})", "missing field `kind`"},
      // but a fixed key's value is read at once
      {R"({"bad":null,"id":5,"kind":"file","name":"a"})", "invalid type: integer `5`, expected a string"},
  };
  // Each case must be refused with exactly this message.
  for (const auto& c : cases) expect_refused<Node>(c.text, c.message);
}

// The line is a u32: both 0 and 4294967295 are accepted.
TEST(EdgeJson, LineRange) {
  EXPECT_EQ(expect_read<Edge>(R"({"source":"a","target":"b","kind":"k","line":0})").line, 0u);
  EXPECT_EQ(expect_read<Edge>(R"({"source":"a","target":"b","kind":"k","line":4294967295})").line, 4294967295u);
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"12.0", "invalid type: floating point `12.0`, expected u32"},
      {"1e1", "invalid type: floating point `10.0`, expected u32"},
      {"\"3\"", "invalid type: string \"3\", expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
  };
  // Each bad value is spliced into an otherwise valid edge, so the line is the only fault. A float
  // is refused even when it is whole, and 1e1 is reported as 10.0.
  for (const auto& c : cases)
    expect_refused<Edge>(std::string(R"({"source":"a","target":"b","kind":"k","line":)") + c.line + "}", c.message);
  // A required fixed key that is missing is refused for an Edge, as it is for a Node.
  expect_refused<Edge>(R"({"source":"a","kind":"k"})", "missing field `target`");
  expect_refused<Edge>("[]", "invalid type: sequence, expected struct Edge");
}

TEST(NodeJson, RepeatedKeyOnTheTextRoute) {
  // The text route refuses a repeated fixed key. Column 36 is where the second "kind" key begins.
  auto r = jsonio::from_text<Node>(R"({"id":"a","kind":"file","name":"a","kind":"dir"})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "duplicate field `kind` at line 1 column 36");
  // the value route keeps the last
  auto v = jsonio::parse(R"({"id":"a","kind":"file","name":"a","kind":"dir"})");
  EXPECT_EQ(jsonio::from_value<Node>(*v)->kind, "dir");
  // so is a named value given twice, at its second name
  auto twice = jsonio::from_text<Node>(R"({"id":"a","kind":"file","name":"a","x":1,"x":2.5})");
  ASSERT_FALSE(twice.ok());
  // Column 42 is where the second "x" begins, so a repeat is placed at its key.
  EXPECT_EQ(twice.error().message(), "duplicate field `x` at line 1 column 42");
  // a value that fits no kind is reported where it stands
  auto bad = jsonio::from_text<Node>("{\"id\":\"a\",\n\"kind\":\"f\",\"m\":[1],\"name\":\"a\"}");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "data did not match any variant of untagged enum AttrValue at line 2 column 16");
}

TEST(NodeJson, ValuesNamedLikeFixedKeysNeverReplaceTheFields) {
  // Values can hold such names only when set in memory; the written text
  // keeps the fixed field, so the graph reads back as it was.
  Node n{"a", "file", "a", std::nullopt, {}};
  n.attributes["kind"] = std::string("module");
  n.attributes["parent"] = std::int64_t{3};
  n.attributes["size"] = std::int64_t{1};
  const std::string text = compact(n);
  // The named values "kind" and "parent" are left out. "parent" is dropped even though the fixed
  // parent is absent, so no key is invented; "size" is written.
  EXPECT_EQ(text, R"({"id":"a","kind":"file","name":"a","size":1})");
  const Node back = expect_read<Node>(text);
  EXPECT_EQ(back.kind, "file");
  EXPECT_EQ(back.parent, std::nullopt);

  Edge e{"a", "b", "uses", std::nullopt, {}};
  e.attributes["line"] = std::string("x");
  e.attributes["target"] = std::string("z");
  // The same holds for an Edge: a named "line" is dropped even though no line is set, and so is a
  // named "target".
  EXPECT_EQ(compact(e), R"({"kind":"uses","source":"a","target":"b"})");
}

TEST(NodeJson, ValuesThatAreNotFiniteAreLeftOut) {
  // Written as null they would make the node unreadable; left out, the
  // written node reads back (without them).
  Node n{"a", "file", "a", std::nullopt, {}};
  n.attributes["ratio"] = std::nan("");
  n.attributes["big"] = HUGE_VAL;
  n.attributes["ok"] = 1.5;
  const std::string text = compact(n);
  EXPECT_EQ(text, R"({"id":"a","kind":"file","name":"a","ok":1.5})");
  EXPECT_EQ(expect_read<Node>(text).attributes.size(), 1u);
  // Negative infinity is left out in the same way.
  Edge e{"a", "b", "k", std::nullopt, {{"w", -HUGE_VAL}}};
  EXPECT_EQ(compact(e), R"({"kind":"k","source":"a","target":"b"})");
  // A bare AttrMap also leaves out non-finite values, both directly and through the generic value,
  // unlike a lone AttrValue, which writes null.
  const api::AttrMap stats{{"mean", std::nan("")}, {"n", std::int64_t{3}}};
  EXPECT_EQ(compact(stats), R"({"n":3})");
  EXPECT_EQ(jsonio::write(jsonio::to_value(stats), Style::Compact), R"({"n":3})");
}

TEST(NodeJson, ListsOfNodes) {
  // The list keeps the order of the text: nothing is sorted by id, so "a" stays second.
  const auto nodes = expect_read<std::vector<Node>>(R"([{"id":"b","kind":"f","name":"b"},{"id":"a","kind":"f","name":"a"}])");
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].id, "a");
  // One element that is not a Node refuses the whole list.
  expect_refused<std::vector<Node>>(R"([{"id":"b","kind":"f","name":"b"},[]])",
                                    "invalid type: sequence, expected struct Node");
}

}  // namespace
