// A snapshot with every kind of record and value goes out as text and
// comes back, on both routes, and is written again byte for byte.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "graph/canonical.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/reader.hpp"

namespace {

using graph::Snapshot;
using jsonio::Style;

// One level graph that packs one case of each kind of record and value the writer has to handle,
// for the round-trip tests below.
graph::LevelGraph files_level() {
  graph::LevelGraph g;
  // One edge kind sets every optional field and the other leaves them all empty, so both forms are
  // written and read back.
  g.edge_kinds = {{"uses", {true, "uses", "a code dependency"}}, {"mod", {false, std::nullopt, std::nullopt}}};
  api::AttributeSpec hk;
  hk.value_type = api::ValueType::Float;
  hk.label = "Halstead";
  hk.name = "Halstead effort / 18";
  hk.short_ = "H";
  // An empty string, as distinct from an absent value, must survive the round trip.
  hk.description = "";
  hk.remediation = "simplify";
  // A formula holding non-ASCII UTF-8 must pass through unchanged.
  hk.formula = "effort \xC3\xB7 18";
  hk.calc = "effort / 18";
  hk.direction = api::Direction::LowerBetter;
  hk.abbreviate = true;
  hk.group = "complexity";
  // Extreme exponents test number formatting; the 1e-7 is later looked for in its short exponent
  // form.
  hk.thresholds = api::Thresholds{1e-7, 1e21};
  hk.omit_at = -1.5;
  api::AttributeSpec path, weight;
  path.value_type = api::ValueType::Str;
  weight.value_type = api::ValueType::Int;
  g.node_attributes = {{"hk", hk}, {"path", path}};
  g.edge_attributes = {{"weight", weight}};
  // The second group is default-constructed, so its fields are all empty.
  g.attribute_groups = {{"complexity", {"Complexity", std::nullopt}}, {"loc", {}}};
  g.node_kinds = api::default_node_kinds();
  g.cycle_kinds = api::default_cycle_kinds();
  g.cycle_kinds["mutual"].label = "Mutual";

  api::Node a{"{target}/src/a.rs", "file", "a.rs", std::nullopt, {}};
  // Covers negative zero, 2^63 as a double beyond int64, the int64 minimum, the smallest
  // subnormal, every escape class in a string, an empty key and a capitalised key.
  a.attributes = {{"sloc", std::int64_t{120}},
                  {"hk", 2.5},
                  {"neg", -0.0},
                  {"big", 9223372036854775808.0},
                  {"min", std::int64_t{std::numeric_limits<std::int64_t>::min()}},
                  {"tiny", 5e-324},
                  {"test", false},
                  {"cycle", std::string("mutual")},
                  {"note", std::string("quote \" backslash \\ tab \t nl \n ctl \x01 \xF0\x9F\x98\x80 </script>")},
                  {"", std::string("empty name")},
                  {"Kind", std::string("an attribute")}};
  // An empty name, which shows as the trailing "/" in the expected order of the next test.
  api::Node b{"{target}/src/b.rs", "file", "", std::nullopt, {{"sloc", std::int64_t{0}}}};
  api::Node ext{"serde", "external", "serde", std::nullopt, {}};
  // Two nodes share one id and differ only by name; the order test expects "first" before
  // "second", as in the input.
  api::Node dup1{"{target}/dup", "file", "first", std::nullopt, {}};
  api::Node dup2{"{target}/dup", "file", "second", std::nullopt, {}};
  // Out of order on purpose, so the writer's sorting is visible.
  g.nodes = {b, dup1, ext, a, dup2};
  // The second edge carries the largest 32-bit unsigned value. The two "mod" edges share their
  // ends and kind and differ only in attribute "n".
  g.edges = {api::Edge{"{target}/src/b.rs", "{target}/src/a.rs", "uses", 0, {}},
             api::Edge{"{target}/src/a.rs", "{target}/src/b.rs", "uses", 4294967295u, {{"weight", std::int64_t{2}}}},
             api::Edge{"{target}/src/a.rs", "serde", "uses", std::nullopt, {}},
             api::Edge{"{target}/src/a.rs", "{target}/src/b.rs", "mod", std::nullopt, {{"n", 1.0}}},
             api::Edge{"{target}/src/a.rs", "{target}/src/b.rs", "mod", std::nullopt, {{"n", 2.0}}}};
  // Cycle members in b, a order; the order test checks that they are not re-sorted.
  g.cycles = {graph::CycleGroup{"mutual", {"{target}/src/b.rs", "{target}/src/a.rs"}}};
  g.stats = {{"sloc", std::int64_t{120}}, {"hk_p99", 2.345}, {"ok", true}, {"label", std::string("x")}};
  g.ui.default_sort = "hk";
  // A repeated entry must be kept, not de-duplicated.
  g.ui.sort = {"hk", "cycle", "hk"};
  g.ui.size = {"sloc"};
  g.ui.filter = {"cycle"};
  g.ui.card = {"hk", "sloc"};
  g.ui.columns = {"kind", "sloc", "hk"};
  g.ui.summary = {};
  g.ui.grouping = api::Grouping{"crate", "first"};
  return g;
}

// A snapshot that fills every top-level field, with two languages, one of them empty.
Snapshot rich_snapshot() {
  Snapshot s;
  s.schema_version = "5.0";
  // 250000 nanoseconds, which is written with six fraction digits.
  s.generated_at = datetime::UtcTime{1714566600, 250000};
  s.command = "vorlix report --json out.json";
  s.workspace = "/home/u/w";
  s.target = "/home/u/w/p";
  s.plugins = {"rust", "go"};
  s.config_file = "vorlix.toml \xE2\x8A\x95 extra.toml";
  s.versions = {{"vorlix", "5.0.4"}, {"rustc", "1.80.0"}};
  s.roots = {{"target", "/home/u/w/p"}, {"std", "/opt/rust/lib"}};
  s.git = graph::GitInfo{"main", "0123456789ab", 3, ""};
  s.timings = {{"rust: parse", 12, "5 nodes from 2 files"}, {"rust: complexity", 0, ""}};

  graph::LanguageSnapshot rust;
  rust.graphs["files"] = files_level();
  // A level left at its defaults, next to the full one.
  rust.graphs["functions"] = graph::LevelGraph{};
  // The only node whose fourth field is set.
  rust.graphs["functions"].nodes = {api::Node{"{target}/src/a.rs#main@3", "fn", "main", "{target}/src/a.rs", {}}};
  rust.principles = {api::Principle{"SRP", "SRP", "SRP \xE2\x80\x94 Single Responsibility", "Split.\n", "docs/srp.md",
                                    "sloc", {"in", "out"}},
                     api::Principle{"LoD", "LoD", "Law of Demeter", "", std::nullopt, "fan_out", {}}};
  rust.prompt = api::PromptTemplate{"Intro", "See {id}.", {"- fix {id}", "- in {lang}"}, "Focus", "Cycle"};
  s.languages["rust"] = rust;
  s.languages["go"] = graph::LanguageSnapshot{};
  return s;
}

// The second route: build the generic JSON value, put it in canonical order, then write it; it has
// to match the one-pass writer.
std::string via_value(const Snapshot& s, Style style) {
  jsonio::Value v = graph::snapshot_to_value(s);
  graph::canonicalize_snapshot_json(v);
  return jsonio::write(v, style);
}

// Checks both styles, and both ways of reading: from a parsed value and straight from text.
TEST(SnapshotRoundTrip, WriteReadWriteIsByteIdentical) {
  const Snapshot s = rich_snapshot();
  for (Style style : {Style::Pretty, Style::Compact}) {
    const std::string first = graph::write_snapshot(s, style);
    // the one-pass writer and the generic value agree
    EXPECT_EQ(first, via_value(s, style));

    auto value = jsonio::parse(first);
    ASSERT_TRUE(value.ok()) << value.error().message();
    auto from_value = graph::snapshot_from_value(*value);
    ASSERT_TRUE(from_value.ok()) << from_value.error().message();
    auto from_text = graph::snapshot_from_text(first);
    ASSERT_TRUE(from_text.ok()) << from_text.error().message();
    // Both readers must build the same snapshot from the same text.
    EXPECT_EQ(*from_value, *from_text);

    EXPECT_EQ(graph::write_snapshot(*from_value, style), first);
    EXPECT_EQ(graph::write_snapshot(*from_text, style), first);
    // A snapshot read back and sent through the value route in the compact style must match what
    // the original gives.
    EXPECT_EQ(via_value(*from_text, Style::Compact), graph::write_snapshot(s, Style::Compact));
  }
}

// Checks the order in which the writer puts records, and that sorting changes nothing else.
TEST(SnapshotRoundTrip, RecordsComeBackInCanonicalOrder) {
  const Snapshot s = rich_snapshot();
  auto back = graph::snapshot_from_text(graph::write_snapshot(s, Style::Compact));
  ASSERT_TRUE(back.ok());
  const auto& level = back->languages.at("rust").graphs.at("files");
  std::vector<std::string> ids;
  for (const auto& n : level.nodes) ids.push_back(n.id + "/" + n.name);
  // "serde" comes first because 's' is a lower byte than '{'.
  EXPECT_EQ(ids, (std::vector<std::string>{"serde/serde", "{target}/dup/first", "{target}/dup/second",
                                           "{target}/src/a.rs/a.rs", "{target}/src/b.rs/"}));
  std::vector<double> mod_order;
  for (const auto& e : level.edges)
    if (e.kind == "mod") mod_order.push_back(std::get<double>(e.attributes.at("n")));
  EXPECT_EQ(mod_order, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(level.cycles[0].nodes[0], "{target}/src/b.rs");
  // everything else is as it was
  Snapshot sorted = s;
  // Only nodes and edges are reordered, so copying them in makes the whole snapshot equal to the
  // original.
  sorted.languages["rust"].graphs["files"].nodes = level.nodes;
  sorted.languages["rust"].graphs["files"].edges = level.edges;
  EXPECT_EQ(*back, sorted);
  // Index 3 is a.rs in the order above; the sign of negative zero has to survive.
  EXPECT_TRUE(std::signbit(std::get<double>(level.nodes[3].attributes.at("neg"))));
}

TEST(SnapshotRoundTrip, KeysInByteOrderAtTheTop) {
  const std::string text = graph::write_snapshot(rich_snapshot(), Style::Pretty);
  const jsonio::Value value = *jsonio::parse(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : value.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"command", "config_file", "generated_at", "git", "languages", "plugins",
                                            "roots", "schema_version", "target", "timings", "versions", "workspace"}));
  // Pretty style indents top-level keys by two spaces and keeps the fraction as written.
  EXPECT_NE(text.find("\n  \"generated_at\": \"2024-05-01T12:30:00.000250Z\",\n"), std::string::npos);
  EXPECT_NE(text.find("\"thresholds\": {\n"), std::string::npos);
  // The first threshold is written under "info" in its shortest form, not as 0.0000001.
  EXPECT_NE(text.find("\"info\": 1e-7,"), std::string::npos);
}

// A lone 0xFF byte is written as U+FFFD, and reading that text back and writing it again gives the
// same bytes.
TEST(SnapshotRoundTrip, InvalidUtf8IsRepairedOnceAndThenStable) {
  Snapshot s = rich_snapshot();
  s.target = "/w/p\xFF";
  s.languages["rust"].graphs["files"].nodes.push_back(api::Node{"{target}/p\xFF/a.rs", "file", "a.rs", std::nullopt, {}});
  const std::string first = graph::write_snapshot(s, Style::Compact);
  // EF BF BD is the UTF-8 encoding of U+FFFD.
  EXPECT_NE(first.find("\"target\":\"/w/p\xEF\xBF\xBD\""), std::string::npos);
  EXPECT_EQ(first, via_value(s, Style::Compact));
  auto back = graph::snapshot_from_text(first);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(graph::write_snapshot(*back, Style::Compact), first);
}

// Ids with invalid bytes sort as the U+FFFD they are written as: "a\x80"
// comes out as "a\uFFFD", which sorts after "a\u00E9", not before it.
TEST(SnapshotRoundTrip, InvalidUtf8IdsSortAsWritten) {
  Snapshot s = rich_snapshot();
  graph::LevelGraph& g = s.languages["rust"].graphs["files"];
  g.nodes = {api::Node{"{target}/a\x80", "file", "raw", std::nullopt, {}},
             api::Node{"{target}/a\xC3\xA9", "file", "accent", std::nullopt, {}},
             api::Node{"{target}/b", "file", "b", std::nullopt, {}},
             api::Node{"{target}/b\xFF", "file", "b-raw", std::nullopt, {}},
             api::Node{"{target}/b\xC3\xA9", "file", "b-accent", std::nullopt, {}}};
  g.edges = {api::Edge{"{target}/a\x80", "{target}/b", "uses", std::nullopt, {}},
             api::Edge{"{target}/a\xC3\xA9", "{target}/b\xFF", "uses", std::nullopt, {}},
             api::Edge{"{target}/a\xC3\xA9", "{target}/b\xC3\xA9", "uses", std::nullopt, {}}};
  g.cycles.clear();
  for (Style style : {Style::Pretty, Style::Compact}) {
    const std::string first = graph::write_snapshot(s, style);
    EXPECT_EQ(first, via_value(s, style));
    // The node with the invalid byte comes after the accented one, as its written form dictates.
    EXPECT_LT(first.find("\"accent\""), first.find("\"raw\""));
    auto back = graph::snapshot_from_text(first);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(graph::write_snapshot(*back, style), first);
  }
}

// Edges of one short id (held inside each edge, not shared) with invalid
// bytes sort as written too: each such edge, not only the first of a run,
// compares as "a\uFFFD", which sorts before "a\U0001F600" though "a\xFF"
// would sort after it.
TEST(SnapshotRoundTrip, RepeatedShortInvalidUtf8EndsSortAsWritten) {
  Snapshot s = rich_snapshot();
  graph::LevelGraph& g = s.languages["rust"].graphs["files"];
  g.nodes = {api::Node{"a\xFF", "file", "raw", std::nullopt, {}},
             api::Node{"a\xF0\x9F\x98\x80", "file", "smile", std::nullopt, {}}};
  g.edges = {api::Edge{"a\xFF", "to-x", "uses", std::nullopt, {}},
             api::Edge{"a\xFF", "to-y", "uses", std::nullopt, {}},
             api::Edge{"a\xF0\x9F\x98\x80", "to-z", "uses", std::nullopt, {}}};
  g.cycles.clear();
  for (Style style : {Style::Pretty, Style::Compact}) {
    const std::string written = graph::write_snapshot(s, style);
    EXPECT_EQ(written, via_value(s, style));
    // The two edges from the invalid id keep their input order and both come before the 4-byte
    // UTF-8 source.
    EXPECT_LT(written.find("to-x"), written.find("to-y"));
    EXPECT_LT(written.find("to-y"), written.find("to-z"));
  }
}

// The fraction is trimmed to no digits or to 3, 6 or 9 digits, whichever is the shortest exact
// form.
TEST(SnapshotRoundTrip, GeneratedAtFraction) {
  Snapshot s = rich_snapshot();
  const struct {
    std::uint32_t nanos;
    const char* text;
  } cases[] = {{0, "2024-05-01T12:30:00Z"},
               {250'000'000, "2024-05-01T12:30:00.250Z"},
               {250'000, "2024-05-01T12:30:00.000250Z"},
               {7, "2024-05-01T12:30:00.000000007Z"}};
  for (const auto& c : cases) {
    s.generated_at.nanos = c.nanos;
    EXPECT_EQ(graph::snapshot_to_value(s)["generated_at"], c.text);
  }
}

}  // namespace
