/*
 * Tests of cli::inputs: which paths read as snapshots, how load_snapshot reads JSON files and
 * report pages and which message it gives first for each kind of fault, and how resolve_input
 * judges a snapshot by the working directory's configuration. The helpers node, sample and page
 * build the data, and the fixture gives each test a temporary tree plus a pretty-printed JSON text
 * of the sample. Tests write files into the tree and load them. They then compare the result to a
 * fresh sample(), or compare the outermost error message character for character.
 */
#include "cli/inputs/inputs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/pipeline/tests/scoped_cwd.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/reader.hpp"

namespace cli::inputs {
namespace {

using cli::testing::ScopedCwd;
using cli::testing::TempTree;

// Builds a "file" node labelled "n". The cycle attribute is set only when a cycle name is given,
// so a node made without one has no attributes at all.
api::Node node(std::string id, std::string cycle = "") {
  api::Node n{std::move(id), "file", "n", std::nullopt, {}};
  if (!cycle.empty()) n.attributes["cycle"] = cycle;
  return n;
}

// A snapshot of one language whose "files" level holds a mutual cycle.
graph::Snapshot sample() {
  graph::LevelGraph files;
  // Ids begin with `{target}/`. The loader accepts a node id only if it is a plain path below that
  // prefix, as the dotdot, absolute and scheme cases further down show.
  files.nodes = {node("{target}/a.py", "mutual"), node("{target}/b.py", "mutual")};
  files.edges = {api::Edge{"{target}/a.py", "{target}/b.py", "uses", 1, {}},
                 api::Edge{"{target}/b.py", "{target}/a.py", "uses", 1, {}}};
  files.cycles = {graph::CycleGroup{"mutual", {"{target}/a.py", "{target}/b.py"}}};
  graph::LanguageSnapshot python;
  python.graphs["files"] = files;
  // The JSON text this produces holds `"branch":"main"`, `"plugins":["python"]` and the `versions`
  // map, which the tests below rewrite by exact substring.
  graph::Snapshot s =
      graph::Snapshot::create("vorlix report", "/w", "/w/p", {"python"}, std::nullopt, {{"vorlix", "5.0.4"}},
                              {{"target", "/w/p"}}, graph::GitInfo{"main", "abcdef123456", 1, std::nullopt}, {},
                              {{"python", python}});
  // A fixed generation time, so that every call of sample() gives equal snapshots; the `*s ==
  // sample()` comparisons depend on it.
  s.generated_at = datetime::UtcTime{1735729200, 123000000};
  return s;
}

// The baseline script comes before the current one. The reader takes `cs-current` unless it holds
// null, and only then the baseline.
std::string page(const std::string& current, const std::string& baseline) {
  return "<script id=\"cs-baseline\">" + baseline + "</script><script id=\"cs-current\">" + current + "</script>";
}

class InputsTest : public ::testing::Test {
 protected:
  // Both helpers resolve a name under the temporary tree. path() gives the string that the
  // expected messages quote.
  error::Result<graph::Snapshot> load(std::string_view rel) { return load_snapshot(tree / rel); }
  std::string path(std::string_view rel) const { return (tree / rel).string(); }
  TempTree tree{"inputs"};
  const std::string json = graph::write_snapshot(sample(), jsonio::Style::Pretty);
};

// Only the names are examined here; none of these paths exists.
TEST(SnapshotInput, ByExtension) {
  const struct {
    const char* path;
    bool snapshot;
    bool html;
  } cases[] = {
      {"old.JSON", true, false}, {"page.Html", true, true}, {"dir/p.htm", true, true}, {"snap", false, false},
      {".json", false, false},   {"json", false, false},    {"snap.json.bak", false, false},
      {"a.b/snap", false, false}, {"snap.\xFFjson", false, false},
  };
  // "snap.json.bak" fails because only the last extension counts. ".json" fails because a leading
  // dot begins no extension. "a.b/snap" fails because a dot in a parent component does not count.
  // A byte outside ASCII before "json" also makes no match.
  for (const auto& c : cases) {
    EXPECT_EQ(is_snapshot_input(c.path), c.snapshot) << c.path;
    EXPECT_EQ(is_html_input(c.path), c.html) << c.path;
  }
}

// Only a file (or a path that does not exist) goes by its extension: a
// directory, or a link to one, is a source tree whatever its name, and no
// snapshot to load.
TEST_F(InputsTest, ADirectoryIsNeverASnapshot) {
  std::filesystem::create_directories(tree / "Newtonsoft.Json");
  std::filesystem::create_directories(tree / "site.html");
  // A link to a directory, though named like a JSON file, is judged by what it points to.
  std::filesystem::create_directory_symlink(tree / "Newtonsoft.Json", tree / "link.json");
  tree.write("snap.json", json);
  const struct {
    const char* rel;
    bool snapshot;
  } cases[] = {{"Newtonsoft.Json", false}, {"site.html", false}, {"link.json", false},
               {"snap.json", true},        {"missing.json", true}};
  for (const auto& c : cases) EXPECT_EQ(reads_as_snapshot(tree / c.rel), c.snapshot) << c.rel;
  // Each directory, the link included, gets the same refusal before anything is read.
  for (const char* rel : {"Newtonsoft.Json", "site.html", "link.json"}) {
    auto loaded = load(rel);
    ASSERT_FALSE(loaded.ok()) << rel;
    EXPECT_EQ(loaded.error().message(), path(rel) + " is a directory, not a snapshot: give the .json or .html file "
                                                    "that `vorlix report` wrote");
  }
}

// any.txt is no snapshot input by name, yet load_snapshot reads it, because every path that is not
// a page is read as JSON.
TEST_F(InputsTest, ReadsBothRoutes) {
  tree.write("snap.json", json);
  tree.write("any.txt", json);
  const std::string body = graph::write_snapshot(sample(), jsonio::Style::Compact);
  tree.write("page.html", page(body, "null"));
  // The current slot holds " null ", padded with spaces, so the baseline is taken. The upper-case
  // extension still routes the file to the page reader.
  tree.write("baseline-only.HTM", page(" null ", body));
  for (const char* name : {"snap.json", "any.txt", "page.html", "baseline-only.HTM"}) {
    auto s = load(name);
    ASSERT_TRUE(s.ok()) << name << ": " << s.error().message();
    EXPECT_EQ(*s, sample()) << name;
  }
}

// Only chain().front(), the outermost message, is checked. The inner causes may word things
// differently.
TEST_F(InputsTest, Failures) {
  const std::string body = graph::write_snapshot(sample(), jsonio::Style::Compact);
  std::string old_body = body;
  // This replaces the first quoted "5.0", the schema version, which "5.0.4" in the versions map
  // does not match.
  old_body.replace(old_body.find("\"5.0\""), 5, "\"4.0\"");
  // A nonsense member does not hide the old version, because the version is judged before the rest
  // is decoded.
  tree.write("v4.json", R"({"schema_version": "4.0", "nonsense": true})");
  tree.write("v5num.json", R"({"schema_version": 5})");
  tree.write("noversion.json", R"({"target": "/x"})");
  tree.write("array.json", "[]");
  tree.write("broken.json", "{\"schema_version\": ");
  tree.write("undecodable.json", R"({"schema_version": "5.0", "plugins": 3})");
  tree.write("none.html", "<html></html>");
  // The current snapshot is cut to 20 characters, so its text is broken. The valid baseline is not
  // used in its place, and the fault is reported.
  tree.write("broken-current.html", page(body.substr(0, 20), body));
  tree.write("old.html", page(old_body, "null"));
  // The page fails at reading, not with the no-embedded-snapshot message that none.html gives.
  tree.write("latin1.html", "<p>\xE9</p>");
  const std::string regenerate = "this build reads version 5.0; regenerate it with `vorlix report`";
  const auto schema = [&](const char* name, const char* version) {
    return "snapshot " + path(name) + " has schema_version " + version + ", but " + regenerate;
  };
  const auto none = [&](const char* name) { return "snapshot " + path(name) + " has no schema_version, but " + regenerate; };
  const struct {
    const char* name;
    std::string front;  // the outermost message
  } cases[] = {
      {"missing.json", "reading snapshot " + path("missing.json")},
      {"missing.html", "reading " + path("missing.html")},
      {"v4.json", schema("v4.json", "4.0")},
      {"v5num.json", schema("v5num.json", "5 (a number)")},
      {"noversion.json", none("noversion.json")},
      {"array.json",
       "snapshot " + path("array.json") + " is no JSON object (it begins with an array) and has no schema_version, but " +
           regenerate},
      {"broken.json", "parsing snapshot " + path("broken.json")},
      {"undecodable.json", "parsing snapshot " + path("undecodable.json")},
      {"none.html", "no embedded snapshot found in " + path("none.html")},
      {"broken-current.html", "parsing embedded snapshot `cs-current`"},
      {"old.html", schema("old.html", "4.0")},
      {"latin1.html", "reading " + path("latin1.html")},
  };
  for (const auto& c : cases) {
    auto s = load(c.name);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().chain().front(), c.front) << c.name << ": " << s.error().message();
  }
}

// What does not decode is told by the decoder at its line and column: a
// key given twice anywhere (which of the two holds would depend on the
// reader), a value of the wrong kind, and an id no run writes, which would
// place a finding outside the analysed folder. A schema version of another
// build is told first, wherever it stands in the text.
TEST_F(InputsTest, ToldAtItsPlace) {
  const std::string body = graph::write_snapshot(sample(), jsonio::Style::Compact);
  ASSERT_EQ(body.front(), '{');
  ASSERT_EQ(body.back(), '}');
  // first_field puts the extra member before the original one and last_field puts it after. A
  // duplicate is refused whichever copy comes first.
  const auto first_field = [&](const std::string& member) { return "{" + member + "," + body.substr(1); };
  const auto last_field = [&](const std::string& member) { return body.substr(0, body.size() - 1) + "," + member + "}"; };
  // Every `from` replaced; at least one.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = body;
    EXPECT_NE(text.find(from), std::string::npos) << from;
    // The search resumes after the inserted text. A `to` that contains `from`, such as a second
    // cycle member added after the first, is therefore not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string files = "language `python`, level `files`: ";
  const std::string below = " is no plain path below `{target}/` (a part empty, `.` or `..`, or outside it) and no "
                            "external node";
  const struct {
    const char* name;
    std::string text;
    std::string message;  // what follows "parsing snapshot PATH: ", up to " at line 1 column N"
  } cases[] = {
      {"target-twice.json", first_field(R"("target":"/earlier")"), "duplicate field `target`"},
      {"version-twice.json", last_field(R"("schema_version":"4.0")"), "duplicate field `schema_version`"},
      {"map-key.json", replaced(R"("versions":{)", R"("versions":{"vorlix":"0.1",)"), "duplicate field `vorlix`"},
      {"language.json", replaced(R"("languages":{)", R"("languages":{"python":{"graphs":{}},)"),
       "duplicate field `python`"},
      {"attribute.json", replaced(R"("cycle":"mutual")", R"("cycle":"mutual","cycle":"chain")"),
       "duplicate field `cycle`"},
      {"metric.json", replaced(R"("stats":{})", R"("stats":{"sloc":1,"sloc":2})"), "duplicate field `sloc`"},
      {"branch.json", replaced(R"("branch":"main")", R"("branch":"main","branch":"evil")"),
       "duplicate field `branch`"},
      {"edge-kind.json", replaced(R"("kind":"uses")", R"("kind":"uses","kind":7)"), "duplicate field `kind`"},
      {"attribute-null.json", replaced(R"("cycle":"mutual")", R"("cycle":"mutual","cycle":null)"),
       "data did not match any variant of untagged enum AttrValue"},
      {"plugins.json", replaced(R"("plugins":["python"])", R"("plugins":3)"),
       "invalid type: integer `3`, expected a sequence"},
      {"dotdot.json", replaced("{target}/a.py", "{target}/../../../etc/passwd"),
       files + "node `{target}/../../../etc/passwd`" + below},
      {"absolute.json", replaced("{target}/a.py", "/etc/passwd"), files + "node `/etc/passwd`" + below},
      {"scheme.json", replaced("{target}/a.py", "javascript:alert(1)"), files + "node `javascript:alert(1)`" + below},
      {"edge-end.json", replaced(R"("target":"{target}/b.py")", R"("target":"{target}/../b.py")"),
       files + "edge 1 (`{target}/a.py` to `{target}/../b.py`) reaches no node of the level"},
      {"empty-cycle.json", replaced(R"("nodes":["{target}/a.py","{target}/b.py"])", R"("nodes":[])"),
       files + "cycle 1 (`mutual`) names no node"},
      {"absent-member.json", replaced(R"("nodes":["{target}/a.py","{target}/b.py"])",
                                      R"("nodes":["{target}/a.py","{target}/c.py"])"),
       files + "cycle 1 (`mutual`) names `{target}/c.py`, no node of the level"},
  };
  // rfind(front, 0) == 0 holds only when the message begins with front.
  for (const auto& c : cases) {
    tree.write(c.name, c.text);
    auto s = load(c.name);
    ASSERT_FALSE(s.ok()) << c.name;
    const std::string front = "parsing snapshot " + path(c.name) + ": " + c.message + " at line 1 column ";
    EXPECT_EQ(s.error().message().rfind(front, 0), 0u) << c.name << ": " << s.error().message();
  }
  // Another build's version, or none, is told before what does not decode.
  const std::string regenerate = ", but this build reads version 5.0; regenerate it with `vorlix report`";
  // old has both an old version and a second, wrongly typed plugins member, yet the version
  // message below still comes first.
  std::string old = replaced(R"("schema_version":"5.0")", R"("schema_version":"4.0")");
  old = old.substr(0, old.size() - 1) + R"(,"plugins":3})";
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } versions[] = {
      {"old.json", old, "has schema_version 4.0" + regenerate},
      {"number.json", replaced(R"("schema_version":"5.0")", R"("schema_version":5.0)"),
       "has schema_version 5.0 (a number)" + regenerate},
      {"boolean.json", replaced(R"("schema_version":"5.0")", R"("schema_version":true)"),
       "has schema_version true (a boolean)" + regenerate},
      {"null.json", replaced(R"("schema_version":"5.0")", R"("schema_version":null)"),
       "has schema_version null" + regenerate},
      {"list.json", replaced(R"("schema_version":"5.0")", R"("schema_version":["5.0"])"),
       "has schema_version an array" + regenerate},
      {"control.json", replaced(R"("schema_version":"5.0")", R"("schema_version":"5.0\u001b[2J")"),
       "has schema_version 5.0\\x1b[2J" + regenerate},
      {"none.json", replaced(R"("schema_version":"5.0",)", ""), "has no schema_version" + regenerate},
  };
  for (const auto& c : versions) {
    tree.write(c.name, c.text);
    auto s = load(c.name);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().message(), "snapshot " + path(c.name) + " " + c.message) << c.name;
  }
  // A fault of the text's syntax is told before either.
  tree.write("syntax.json", old.substr(0, old.size() - 1) + ",}");
  auto syntax = load("syntax.json");
  ASSERT_FALSE(syntax.ok());
  EXPECT_EQ(syntax.error().message().rfind("parsing snapshot " + path("syntax.json") + ": trailing comma at line 1", 0),
            0u)
      << syntax.error().message();
}

// A long snapshot, whose text is given back as it is decoded, reads the
// same; one whose fault lies past what was given back is told at its place
// all the same, after the text is read again for its schema version.
TEST_F(InputsTest, ALongSnapshotReadsTheSame) {
  // The notes alone take 16500 × 2100 = 34,650,000 bytes. With ids and keys added, the body passes
  // the 34 MiB (35,651,584 bytes) that the assert below requires.
  graph::Snapshot big = sample();
  auto& nodes = big.languages["python"].graphs["files"].nodes;
  const std::string note(2100, 'n');
  for (int i = 0; i < 16500; ++i) {
    api::Node n = node("{target}/pkg/m" + std::to_string(i) + ".py");
    n.attributes["note"] = note;
    nodes.push_back(std::move(n));
  }
  // in the order the snapshot is written
  std::sort(nodes.begin(), nodes.end(), [](const api::Node& a, const api::Node& b) { return a.id < b.id; });
  const std::string body = graph::write_snapshot(big, jsonio::Style::Compact);
  ASSERT_GT(body.size(), std::size_t{34} << 20);
  // Dropping the closing brace lets a member be appended at the very end. Its key's quote then
  // stands at column open_end.size() + 2, after the comma at open_end.size() + 1.
  const std::string open_end = body.substr(0, body.size() - 1);
  // the last node's note null, far past what is given back
  std::string faulty = body;
  const std::size_t last_note = faulty.rfind("\"note\":\"");
  // 7 covers `"note":` and note.size() + 2 covers the quoted note. The error column, last_note +
  // 8, is where null begins: last_note is zero-based, and `"note":` is 7 characters long.
  faulty.replace(last_note, 7 + note.size() + 2, "\"note\":null");
  std::string old = faulty;
  // 22 is the length of `"schema_version":"5.0"`.
  old.replace(old.find("\"schema_version\":\"5.0\""), 22, "\"schema_version\":\"4.0\"");
  tree.write("big.json", body);
  tree.write("big-later.json", open_end + R"(,"target":"/later"})");
  tree.write("big-faulty.json", faulty);
  tree.write("big-old.json", old);
  auto s = load("big.json");
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_TRUE(*s == big);
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"big-later.json", "parsing snapshot " + path("big-later.json") + ": duplicate field `target` at line 1 column " +
                             std::to_string(open_end.size() + 2)},
      {"big-faulty.json", "parsing snapshot " + path("big-faulty.json") +
                              ": data did not match any variant of untagged enum AttrValue at line 1 column " +
                              std::to_string(last_note + 8)},
      {"big-old.json", "snapshot " + path("big-old.json") +
                           " has schema_version 4.0, but this build reads version 5.0; regenerate it with `vorlix "
                           "report`"},
  };
  for (const auto& c : cases) {
    auto refused = load(c.name);
    ASSERT_FALSE(refused.ok()) << c.name;
    EXPECT_EQ(refused.error().message(), c.message) << c.name;
  }
}

// A JSON snapshot is an object: a file whose text begins with anything
// else is told from its first bytes, however large it is (sparse here).
TEST_F(InputsTest, NoObjectIsToldFromItsFirstBytes) {
  const struct {
    const char* name;
    const char* head;
    std::string message;
  } cases[] = {
      {"binary.json", "\x7f" "ELF\x02",
       "parsing snapshot " + path("binary.json") + ": expected value at line 1 column 1"},
      {"text.json", "\n\n  # notes\n", "parsing snapshot " + path("text.json") + ": expected value at line 3 column 3"},
      {"list.json", " [1, 2", "snapshot " + path("list.json") +
                                  " is no JSON object (it begins with an array) and has no schema_version, but this "
                                  "build reads version 5.0; regenerate it with `vorlix report`"},
  };
  for (const auto& c : cases) {
    tree.write(c.name, c.head);
    std::filesystem::resize_file(tree / c.name, kMaxSnapshotBytes - 1);
    auto s = load(c.name);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().message(), c.message) << c.name;
  }
}

// A snapshot file a checkout commits may be a FIFO or a link to an endless
// device: refused unread, saying what it is, on both routes; so is a file
// over the size limit (sparse here, so it costs no disk).
TEST_F(InputsTest, OnlyABoundedRegularFileIsRead) {
  // The ASSERT stops the test if the FIFO could not be made, since the later checks would then
  // mean nothing.
  for (const char* name : {"fifo.json", "fifo.html"}) ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0) << name;
  // The link is followed, and the message names the kind of its target.
  for (const char* name : {"zero.json", "zero.html"}) std::filesystem::create_symlink("/dev/zero", tree / name);
  for (const char* name : {"large.json", "large.html"}) {
    tree.write(name, "");
    // One byte over kMaxSnapshotBytes is refused; the previous test shows one byte under is read.
    std::filesystem::resize_file(tree / name, kMaxSnapshotBytes + 1);
  }
  const std::string fifo = "a named pipe, not a regular file";
  const std::string device = "a character device, not a regular file";
  // 1073741824 is kMaxSnapshotBytes, 1 << 30.
  const std::string large = "larger than 1073741824 bytes";
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"fifo.json", "reading snapshot " + path("fifo.json") + ": " + fifo},
      {"fifo.html", "reading " + path("fifo.html") + ": " + fifo},
      {"zero.json", "reading snapshot " + path("zero.json") + ": " + device},
      {"zero.html", "reading " + path("zero.html") + ": " + device},
      {"large.json", "reading snapshot " + path("large.json") + ": " + large},
      {"large.html", "reading " + path("large.html") + ": " + large},
  };
  for (const auto& c : cases) {
    auto s = load(c.name);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().message(), c.message) << c.name;
  }
}

// --plugins and --ignore are refused before the file is looked at.
TEST_F(InputsTest, AnalysisOptionsRefused) {
  // The input does not exist. Both refusals come before any file access and quote the path as
  // given.
  AnalyzeArgs args;
  args.input = "nowhere/snap.json";
  args.plugins = {"go"};
  args.ignore_paths = {"x/**"};
  auto r = resolve_input(args, {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(),
            "--plugins does not apply to a snapshot input (nowhere/snap.json): there is nothing to analyze");
  // With both options set, --plugins is reported. Clearing it brings --ignore to the front.
  args.plugins.clear();
  r = resolve_input(args, {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(),
            "--ignore does not apply to a snapshot input (nowhere/snap.json): there is nothing to analyze");
}

// The rules are those of the directory the command runs in; the snapshot
// comes back as it was read.
TEST_F(InputsTest, JudgedByTheWorkingDirectoryRules) {
  tree.write("snap.json", json);
  // strict sets only the version, so the default cycle rule stays on. lenient turns mutual cycles
  // off. broken names an old version.
  tree.write("strict/vorlix.toml", "version = \"5.0\"\n");
  tree.write("lenient/vorlix.toml", "version = \"5.0\"\n[plugins.base.rules.cycles]\nmutual = false\n");
  tree.write("broken/vorlix.toml", "version = \"4.0\"\n");
  AnalyzeArgs args;
  args.input = tree / "snap.json";
  {
    // Each block has its own ScopedCwd, so the configuration read is that of the block's
    // directory.
    ScopedCwd cwd(tree / "strict");
    auto r = resolve_input(args, {}, {});
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(r->violations.size(), 1u);
    EXPECT_EQ(r->violations[0].rule, "cycle.mutual");
    // rules is keyed by language and holds the rules in force for each.
    EXPECT_TRUE(r->rules.at("python").cycles.mutual.on);
  }
  {
    ScopedCwd cwd(tree / "lenient");
    auto r = resolve_input(args, {}, {});
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(r->violations.empty());
    EXPECT_EQ(r->snapshot, sample());  // cycles and cycle marks untouched
  }
  {
    ScopedCwd cwd(tree / "lenient");
    // A `check` cycle rule given on the command line turns the mutual rule back on over the
    // lenient configuration.
    const std::vector<std::string> rules = {"mutual=on"};
    auto r = resolve_input(args, rules, {});
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->violations.size(), 1u);
  }
  {
    ScopedCwd cwd(tree / "broken");
    auto r = resolve_input(args, {}, {});
    ASSERT_FALSE(r.ok());
    // A configuration that fails to load stops resolve_input, with "configuration error" as the
    // outermost message.
    EXPECT_EQ(r.error().chain().front(), "configuration error");
  }
}

}  // namespace
}  // namespace cli::inputs
