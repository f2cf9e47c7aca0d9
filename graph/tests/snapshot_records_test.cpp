// The JSON form of the snapshot's own records: git facts, stage times,
// cycle groups, level presentation, level graphs, language snapshots, the
// snapshot header, and a violation.
#include <cmath>

#include <gtest/gtest.h>

#include "graph/snapshot_json.hpp"
#include "platform/json/tests/both_routes.hpp"

namespace {

using graph::CycleGroup;
using graph::GitInfo;
using graph::LanguageSnapshot;
using graph::LevelGraph;
using graph::LevelUi;
using graph::Snapshot;
using graph::StageTime;
using jsonio::Style;
using jsonio::testing::expect_read;
using jsonio::testing::expect_refused;
using jsonio::testing::expect_too_long;

// Tests of how each snapshot record is written to JSON and read back from it. A record reads from
// an object keyed by field name or from an array in field order. Unknown object keys are dropped,
// and some trailing array values may be left out. Refusals carry fixed messages that are compared
// word for word. compact writes a record in the compact style with its keys sorted by name, and
// every expected text below relies on that. decode_both shows that the text route and the
// parsed-value route can differ, as they do on a repeated key.
std::string compact(const auto& record) { return jsonio::to_text(record, Style::Compact); }

// An origin of null reads as absent and is not written. An empty origin is kept and written back.
// An unknown key is skipped even when its value is nested, and the array form may stop after
// dirty_files.
TEST(GitInfoJson, FormsDefaultsAndMessages) {
  const GitInfo main{"main", "abc", 0, std::nullopt};
  EXPECT_EQ(expect_read<GitInfo>(R"({"branch":"main","commit":"abc","dirty_files":0})"), main);
  EXPECT_EQ(expect_read<GitInfo>(R"({"branch":"main","commit":"abc","dirty_files":0,"origin":null})"), main);
  EXPECT_EQ(expect_read<GitInfo>(R"(["main","abc",0])"), main);
  EXPECT_EQ(expect_read<GitInfo>(R"(["main","abc",0,null])"), main);
  EXPECT_EQ(expect_read<GitInfo>(R"({"x":[1,{}],"branch":"main","commit":"abc","dirty_files":0})"), main);
  EXPECT_EQ(compact(main), R"({"branch":"main","commit":"abc","dirty_files":0})");
  // dirty_files is a u32; 4294967295 is its largest value and round-trips, and one more is refused
  // below.
  const GitInfo empty_origin = expect_read<GitInfo>(R"({"branch":"b","commit":"c","dirty_files":4294967295,"origin":""})");
  EXPECT_EQ(empty_origin.origin, "");
  EXPECT_EQ(compact(empty_origin), R"({"branch":"b","commit":"c","dirty_files":4294967295,"origin":""})");

  // Where the analysed folder stands in its checkout: written only below
  // the top; a snapshot that does not record it reads as one at the top.
  const GitInfo package{"main", "abc", 0, "git@h:o/r.git", "packages/api"};
  EXPECT_EQ(expect_read<GitInfo>(
                R"({"branch":"main","commit":"abc","dirty_files":0,"origin":"git@h:o/r.git","prefix":"packages/api"})"),
            package);
  EXPECT_EQ(expect_read<GitInfo>(R"(["main","abc",0,"git@h:o/r.git","packages/api"])"), package);
  EXPECT_EQ(compact(package),
            R"({"branch":"main","commit":"abc","dirty_files":0,"origin":"git@h:o/r.git","prefix":"packages/api"})");
  // An empty prefix reads the same as no prefix, so it equals main and is not written back.
  EXPECT_EQ(expect_read<GitInfo>(R"({"branch":"main","commit":"abc","dirty_files":0,"prefix":""})"), main);
  // null is refused for prefix, although origin accepts it.
  expect_refused<GitInfo>(R"({"branch":"main","commit":"abc","dirty_files":0,"prefix":null})",
                          "invalid type: unit value, expected a string");

  // A place whose bytes are no UTF-8 also records them, percent-encoded;
  // they are written only then.
  const GitInfo bytes{"main", "abc", 0, std::nullopt, "\xef\xbf\xbd-bad", "%FF-bad"};
  EXPECT_EQ(expect_read<GitInfo>(
                R"({"branch":"main","commit":"abc","dirty_files":0,"prefix":"\ufffd-bad","prefix_bytes":"%FF-bad"})"),
            bytes);
  EXPECT_EQ(expect_read<GitInfo>(R"(["main","abc",0,null,"\ufffd-bad","%FF-bad"])"), bytes);
  EXPECT_EQ(compact(bytes), "{\"branch\":\"main\",\"commit\":\"abc\",\"dirty_files\":0,\"prefix\":\"\xef\xbf\xbd-bad\","
                           "\"prefix_bytes\":\"%FF-bad\"}");
  // prefix_bytes must be a string; a number is refused as a type.
  expect_refused<GitInfo>(R"({"branch":"main","commit":"abc","dirty_files":0,"prefix_bytes":7})",
                          "invalid type: integer `7`, expected a string");

  // The message cites all 6 elements of the struct, not how many are required.
  expect_refused<GitInfo>(R"(["main","abc"])", "invalid length 2, expected struct GitInfo with 6 elements");
  // A seventh element is refused, and the helper is given that count.
  expect_too_long<GitInfo>(R"(["main","abc",0,null,"p","b",1])", 7);
  // Keys match case-sensitively, so "Branch" is an unknown key that is skipped and branch counts
  // as missing.
  expect_refused<GitInfo>(R"({"Branch":"main","commit":"abc","dirty_files":0})", "missing field `branch`");
  expect_refused<GitInfo>(R"({"branch":"main"})", "missing field `commit`");
  // -1 and 4294967296 are refused as out-of-range values, while a string is refused as the wrong
  // type, so the wording differs.
  expect_refused<GitInfo>(R"({"branch":"m","commit":"c","dirty_files":-1})", "invalid value: integer `-1`, expected u32");
  expect_refused<GitInfo>(R"({"branch":"m","commit":"c","dirty_files":4294967296})",
                          "invalid value: integer `4294967296`, expected u32");
  expect_refused<GitInfo>(R"({"branch":"m","commit":"c","dirty_files":"3"})", "invalid type: string \"3\", expected u32");
  expect_refused<GitInfo>(R"({"branch":null,"commit":"c","dirty_files":1})", "invalid type: unit value, expected a string");
  expect_refused<GitInfo>("5", "invalid type: integer `5`, expected struct GitInfo");

  // On a repeated key the routes differ. The value route keeps the last value. The text route
  // refuses at the second key, whose opening quote stands at column 44 of this text.
  auto dup = jsonio::testing::decode_both<GitInfo>(R"({"branch":"a","commit":"c","dirty_files":1,"branch":"main"})");
  EXPECT_EQ(dup.value->branch, "main");
  EXPECT_EQ(dup.text.error().message(), "duplicate field `branch` at line 1 column 44");
}

// detail defaults to empty and is left out when it is empty.
TEST(StageTimeJson, FormsDefaultsAndMessages) {
  const StageTime parse{"go: parse", 12, ""};
  EXPECT_EQ(expect_read<StageTime>(R"({"stage":"go: parse","ms":12})"), parse);
  EXPECT_EQ(expect_read<StageTime>(R"(["go: parse",12])"), parse);
  EXPECT_EQ(compact(parse), R"({"ms":12,"stage":"go: parse"})");
  // ms is a u64, and its largest value round-trips.
  const StageTime full{"go: projection", 18446744073709551615u, "nodes=3 edges=2"};
  EXPECT_EQ(compact(full), R"({"detail":"nodes=3 edges=2","ms":18446744073709551615,"stage":"go: projection"})");
  EXPECT_EQ(expect_read<StageTime>(compact(full)), full);

  // The message cites 3 elements even though the array needs only stage and ms.
  expect_refused<StageTime>(R"(["go: parse"])", "invalid length 1, expected struct StageTime with 3 elements");
  expect_refused<StageTime>(R"({"stage":"s","ms":-1})", "invalid value: integer `-1`, expected u64");
  expect_refused<StageTime>(R"({"stage":"s","ms":1.5})", "invalid type: floating point `1.5`, expected u64");
  // A number beyond u64 is read as a float, so it is refused as a type showing the float, not as a
  // range error like -1.
  expect_refused<StageTime>(R"({"stage":"s","ms":18446744073709551616})",
                            "invalid type: floating point `18446744073709552000.0`, expected u64");
  expect_refused<StageTime>(R"({"stage":"s","ms":1,"detail":null})", "invalid type: unit value, expected a string");
}

// Node order is kept as written, and an empty node list is valid; both kind and nodes are
// required.
TEST(CycleGroupJson, FormsAndMessages) {
  const CycleGroup c{"chain", {"c", "a", "b"}};
  EXPECT_EQ(compact(c), R"({"kind":"chain","nodes":["c","a","b"]})");
  EXPECT_EQ(expect_read<CycleGroup>(R"(["chain",["c","a","b"]])"), c);
  EXPECT_EQ(expect_read<CycleGroup>(R"({"nodes":[],"kind":"mutual"})"), (CycleGroup{"mutual", {}}));
  expect_refused<CycleGroup>(R"({})", "missing field `kind`");
  expect_refused<CycleGroup>(R"({"kind":"m"})", "missing field `nodes`");
  expect_refused<CycleGroup>(R"({"kind":null,"nodes":[]})", "invalid type: unit value, expected a string");
  expect_refused<CycleGroup>(R"({"kind":"m","nodes":null})", "invalid type: unit value, expected a sequence");
  expect_refused<CycleGroup>(R"(["m"])", "invalid length 1, expected struct CycleGroup with 2 elements");
  expect_refused<CycleGroup>(R"("m")", "invalid type: string \"m\", expected struct CycleGroup");
  expect_too_long<CycleGroup>(R"(["m",[],1])", 3);
}

// These are lists LevelUi reads in object form. filter, default_sort and grouping are left out,
// and the test shows they can be absent.
const char* kUiLists = R"("sort":["sloc"],"size":["loc"],"card":["hk","sloc"],"columns":["kind","cycle"],"summary":[])";

TEST(LevelUiJson, FormsDefaultsAndMessages) {
  LevelUi ui;
  // A default LevelUi writes all six lists, empty ones included, but writes neither default_sort
  // nor grouping while they are unset.
  EXPECT_EQ(compact(ui), R"({"card":[],"columns":[],"filter":[],"size":[],"sort":[],"summary":[]})");
  const LevelUi read = expect_read<LevelUi>(std::string("{") + kUiLists + R"(,"default_sort":null})");
  EXPECT_EQ(read.default_sort, std::nullopt);
  EXPECT_TRUE(read.filter.empty());
  EXPECT_EQ(read.card, (std::vector<std::string>{"hk", "sloc"}));
  EXPECT_EQ(compact(read),
            R"({"card":["hk","sloc"],"columns":["kind","cycle"],"filter":[],"size":["loc"],"sort":["sloc"],"summary":[]})");

  ui.default_sort = "sloc";
  // sort keeps both its order and its duplicate entry through a round trip.
  ui.sort = {"b", "a", "b"};
  ui.filter = {"cycle"};
  ui.grouping = api::Grouping{"crate", std::nullopt};
  EXPECT_EQ(expect_read<LevelUi>(compact(ui)), ui);
  // In array form default_sort comes first and sort second, filter is fourth and grouping eighth.
  // A grouping object may leave out its unset second field.
  EXPECT_EQ(expect_read<LevelUi>(R"(["sloc",["b","a","b"],[],["cycle"],[],[],[],{"key":"crate"}])"), ui);
  // Seven elements are enough, and the missing grouping reads as none.
  const LevelUi seven = expect_read<LevelUi>(R"([null,[],[],[],[],[],[]])");
  EXPECT_EQ(seven.grouping, std::nullopt);

  expect_refused<LevelUi>("[]", "invalid length 1, expected struct LevelUi with 8 elements");
  expect_refused<LevelUi>(R"([null,[],[]])", "invalid length 4, expected struct LevelUi with 8 elements");
  expect_refused<LevelUi>(R"({"sort":[],"columns":[],"summary":[]})", "missing field `size`");
  expect_refused<LevelUi>(std::string("{") + kUiLists + R"(,"filter":null})",
                          "invalid type: unit value, expected a sequence");
  expect_refused<LevelUi>(std::string("{") + kUiLists + R"(,"grouping":"crate"})",
                          "invalid type: string \"crate\", expected struct Grouping");
  expect_refused<LevelUi>("true", "invalid type: boolean `true`, expected struct LevelUi");
  // Only the start of the message is compared, since the column depends on the length of kUiLists.
  auto dup = jsonio::from_text<LevelUi>(std::string("{") + kUiLists + R"(,"grouping":null,"grouping":null})");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().message().rfind("duplicate field `grouping` at line 1 column ", 0), 0u);
}

// A level with loose content: a node kind that node_kinds lacks, a cycle naming the absent "zz", a
// cycle kind "unknown", and stats of four value types. It reads back unchanged, so the record
// reader checks shapes and not these references.
LevelGraph small_level() {
  LevelGraph g;
  g.edge_kinds["uses"] = api::EdgeKindSpec{true, "uses", std::nullopt};
  g.node_attributes["sloc"] = api::AttributeSpec{};
  g.node_kinds = api::default_node_kinds();
  g.cycle_kinds = api::default_cycle_kinds();
  g.nodes = {api::Node{"b", "file", "b", std::nullopt, {{"cycle", std::string("mutual")}}},
             api::Node{"a", "nokind", "a", std::nullopt, {}}};
  g.edges = {api::Edge{"b", "a", "uses", 3, {}}};
  g.cycles = {CycleGroup{"mutual", {"b", "zz"}}, CycleGroup{"unknown", {}}};
  g.stats = {{"sloc", std::int64_t{10}}, {"hk_p99", 2.5}, {"flag", true}, {"label", std::string("x")}};
  return g;
}

// All eleven keys, ui included, are written even for an empty level.
TEST(LevelGraphJson, AllElevenKeysAlwaysWritten) {
  EXPECT_EQ(compact(LevelGraph{}),
            R"({"attribute_groups":{},"cycle_kinds":{},"cycles":[],"edge_attributes":{},"edge_kinds":{},)"
            R"("edges":[],"node_attributes":{},"node_kinds":{},"nodes":[],"stats":{},)"
            R"("ui":{"card":[],"columns":[],"filter":[],"size":[],"sort":[],"summary":[]}})");
}

TEST(LevelGraphJson, ReadsShapesOnlyAndKeepsLists) {
  const LevelGraph g = small_level();
  const std::string text = compact(g);
  const LevelGraph back = expect_read<LevelGraph>(text);
  EXPECT_EQ(back, g);
  // stored order: the record itself is not reordered
  EXPECT_EQ(back.nodes[0].id, "b");
  // A stats value keeps its type, so a bool reads back as a bool and not as a number.
  EXPECT_EQ(std::get<bool>(back.stats.at("flag")), true);

  // the array form of the eleven values
  jsonio::Value obj = *jsonio::parse(text);
  jsonio::Value arr = jsonio::Value::array();
  // The array form lists values in this field order, which is not the sorted key order of the
  // object form.
  for (const char* key : {"edge_kinds", "node_attributes", "edge_attributes", "attribute_groups", "node_kinds",
                          "cycle_kinds", "nodes", "edges", "cycles", "stats", "ui"})
    arr.push_back(obj[key]);
  EXPECT_EQ(expect_read<LevelGraph>(jsonio::write(arr, Style::Compact)), g);
  // Dropping the last value, ui, leaves ten, which is refused; no LevelGraph value may be left out
  // of the array form.
  arr.erase(arr.size() - 1);
  expect_refused<LevelGraph>(jsonio::write(arr, Style::Compact),
                             "invalid length 10, expected struct LevelGraph with 11 elements");
  expect_refused<LevelGraph>("[]", "invalid length 0, expected struct LevelGraph with 11 elements");

  // a key the record does not have is dropped
  jsonio::Value extra = obj;
  extra["colour"] = "red";
  // Writing the record again gives the original text exactly, so the extra key leaves no trace.
  EXPECT_EQ(compact(expect_read<LevelGraph>(jsonio::write(extra, Style::Compact))), text);

  const struct {
    const char* remove;
    const char* message;
  } missing[] = {{"cycles", "missing field `cycles`"}, {"stats", "missing field `stats`"},
                 {"edge_kinds", "missing field `edge_kinds`"}, {"ui", "missing field `ui`"}};
  for (const auto& m : missing) {
    jsonio::Value v = obj;
    v.erase(m.remove);
    expect_refused<LevelGraph>(jsonio::write(v, Style::Compact), m.message);
  }
  jsonio::Value both = obj;
  both.erase("nodes");
  both.erase("ui");
  // With two keys missing, only one is reported: nodes, which comes before ui in the field order.
  expect_refused<LevelGraph>(jsonio::write(both, Style::Compact), "missing field `nodes`");
  for (const char* key : {"nodes", "stats", "ui", "node_kinds"}) {
    jsonio::Value v = obj;
    v[key] = nullptr;
    auto r = jsonio::testing::decode_both<LevelGraph>(jsonio::write(v, Style::Compact));
    ASSERT_FALSE(r.value.ok()) << key;
    // Only the start of the message is compared, because the expected type differs from key to
    // key.
    EXPECT_EQ(r.value.error().message().rfind("invalid type: unit value, expected ", 0), 0u);
  }
  expect_refused<LevelGraph>("\"g\"", "invalid type: string \"g\", expected struct LevelGraph");
}

TEST(LanguageSnapshotJson, DefaultsAndKeys) {
  // Only graphs is required; principles and prompt take defaults, and the unknown "other" key is
  // dropped.
  const LanguageSnapshot only_graphs = expect_read<LanguageSnapshot>(R"({"graphs":{},"other":1})");
  EXPECT_TRUE(only_graphs.principles.empty());
  EXPECT_EQ(only_graphs.prompt, api::PromptTemplate{});
  // An empty principles list is not written, while prompt is written with all its fields.
  EXPECT_EQ(compact(only_graphs),
            R"({"graphs":{},"prompt":{"cycle_note":"","doc_note":"","focus":"","intro":"","task":[]}})");
  // A one-element array supplies graphs alone.
  EXPECT_EQ(expect_read<LanguageSnapshot>(R"([{}])"), only_graphs);
  expect_refused<LanguageSnapshot>("[]", "invalid length 0, expected struct LanguageSnapshot with 3 elements");
  expect_refused<LanguageSnapshot>(R"({"principles":[]})", "missing field `graphs`");
  expect_refused<LanguageSnapshot>("null", "invalid type: unit value, expected struct LanguageSnapshot");
}

// These are the header keys a Snapshot requires; config_file, git, roots and timings are not among
// them.
const char* kHeader =
    R"("schema_version":"5.0","generated_at":"2024-05-01T12:30:00Z","command":"vorlix report",)"
    R"("workspace":"/w","target":"/w/p","plugins":["rust"],"versions":{"vorlix":"5.0.4"},"languages":{})";

TEST(SnapshotJson, OptionalKeysLeftOut) {
  const Snapshot s = expect_read<Snapshot>(std::string("{") + kHeader + R"(,"config_file":null,"git":null,"x":1})");
  EXPECT_TRUE(s.roots.empty());
  EXPECT_TRUE(s.timings.empty());
  EXPECT_EQ(s.git, std::nullopt);
  EXPECT_EQ(s.config_file, std::nullopt);
  // Empty roots and timings and an unset git and config_file are all left out of the written text.
  EXPECT_EQ(compact(s),
            R"({"command":"vorlix report","generated_at":"2024-05-01T12:30:00Z","languages":{},"plugins":["rust"],)"
            R"("schema_version":"5.0","target":"/w/p","versions":{"vorlix":"5.0.4"},"workspace":"/w"})");
}

TEST(SnapshotJson, Messages) {
  expect_refused<Snapshot>(R"({"schema_version":"5.0"})", "missing field `generated_at`");
  std::string no_versions = std::string("{") + kHeader + "}";
  // 30 is the length of the removed text, its trailing comma included.
  no_versions.replace(no_versions.find(R"("versions":{"vorlix":"5.0.4"},)"), 30, "");
  expect_refused<Snapshot>(no_versions, "missing field `versions`");
  expect_refused<Snapshot>(R"({"schema_version":"5.0","generated_at":"2024-05-01T12:30:00Z"})",
                           "missing field `command`");
}

TEST(SnapshotJson, GeneratedAt) {
  auto with_time = [](const std::string& value) {
    std::string text = std::string("{") + kHeader + "}";
    // 22 is the length of the quoted time, quotes included.
    text.replace(text.find("\"2024-05-01T12:30:00Z\""), 22, value);
    return text;
  };
  const Snapshot s = expect_read<Snapshot>(with_time(R"("2024-05-01T14:30:00.5+02:00")"));
  // The time is stored in UTC, so 14:30 at +02:00 becomes 12:30. The half second is written as
  // milliseconds.
  EXPECT_EQ(datetime::format_rfc3339(s.generated_at), "2024-05-01T12:30:00.500Z");
  expect_refused<Snapshot>(with_time("5"),
                           "invalid type: integer `5`, expected an RFC 3339 formatted date and time string");
  // A string that is no full date and time is refused with the date parser's own message.
  expect_refused<Snapshot>(with_time(R"("2024-05-01")"), "premature end of input");
  expect_refused<Snapshot>(with_time(R"("2024-05-01T12:30:00Zx")"), "trailing input");
  expect_refused<Snapshot>(with_time(R"("yesterday")"), "input contains invalid characters");
}

TEST(SnapshotJson, ArrayForm) {
  const std::string six = R"(["5.0","2024-05-01T12:30:00Z","c","/w","/w/p",[])";
  // Each short array is refused, so no value of a Snapshot may be left out of the array form.
  expect_refused<Snapshot>(six + "]", "invalid length 7, expected struct Snapshot with 12 elements");
  expect_refused<Snapshot>(six + R"(,null,{}])", "invalid length 9, expected struct Snapshot with 12 elements");
  expect_refused<Snapshot>(six + R"(,null,{},{},null])", "invalid length 11, expected struct Snapshot with 12 elements");
  // Twelve values read; the first six are the header strings and the plugins list.
  const Snapshot s = expect_read<Snapshot>(six + R"(,null,{},{},null,[],{}])");
  EXPECT_EQ(s.target, "/w/p");
  // A thirteenth value is refused, and the helper is given that count.
  expect_too_long<Snapshot>(six + R"(,null,{},{},null,[],{},1])", 13);
}

// A key given twice is refused even when both values are null.
TEST(SnapshotJson, RepeatedKeyEvenAfterNull) {
  auto r = jsonio::from_text<Snapshot>(std::string("{") + kHeader + R"(,"git":null,"git":null})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message().rfind("duplicate field `git` at line 1 column ", 0), 0u);
}

// create sets schema_version and the current time itself; generated_at is no earlier than a time
// taken before the call.
TEST(SnapshotCreate, SetsVersionAndTime) {
  const auto before = datetime::now_utc();
  const Snapshot s = Snapshot::create("vorlix report", "/w", "/w/p", {"rust"}, std::nullopt,
                                      {{"vorlix", "5.0.4"}}, {{"target", "/w/p"}}, std::nullopt, {}, {});
  EXPECT_EQ(s.schema_version, "5.0");
  EXPECT_GE(s.generated_at, before);
  // The roots map passed to create is kept, so its target entry equals the target argument.
  EXPECT_EQ(s.roots.at("target"), s.target);
}

// A Violation is written through violation_to_value. An unset line is written as null, weight is
// written as a float (2.0), and why and fix appear only when set.
TEST(ViolationJson, NullLineAndWeight) {
  graph::Violation v{"rust", "cycle.mutual", "CYC", "files", "src/a.rs", std::nullopt, "in a cycle", 2.0,
                     std::nullopt, std::nullopt};
  EXPECT_EQ(jsonio::write(graph::violation_to_value(v), Style::Compact),
            R"({"graph":"files","group":"CYC","language":"rust","line":null,"location":"src/a.rs",)"
            R"("message":"in a cycle","rule":"cycle.mutual","weight":2.0})");
  v.line = 7;
  // A weight that is not finite, NaN here and negative infinity below, is written as null, since
  // JSON has no number for it.
  v.weight = std::nan("");
  v.why = "why";
  v.fix = "fix";
  const jsonio::Value value = graph::violation_to_value(v);
  EXPECT_TRUE(value["weight"].is_null());
  EXPECT_EQ(jsonio::write(value, Style::Compact),
            R"({"fix":"fix","graph":"files","group":"CYC","language":"rust","line":7,"location":"src/a.rs",)"
            R"("message":"in a cycle","rule":"cycle.mutual","weight":null,"why":"why"})");
  v.weight = -HUGE_VAL;
  EXPECT_TRUE(graph::violation_to_value(v)["weight"].is_null());
}

}  // namespace
