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

api::Node node(std::string id, std::string cycle = "") {
  api::Node n{std::move(id), "file", "n", std::nullopt, {}};
  if (!cycle.empty()) n.attributes["cycle"] = cycle;
  return n;
}

// A snapshot of one language whose "files" level holds a mutual cycle.
graph::Snapshot sample() {
  graph::LevelGraph files;
  files.nodes = {node("{target}/a.py", "mutual"), node("{target}/b.py", "mutual")};
  files.edges = {api::Edge{"{target}/a.py", "{target}/b.py", "uses", 1, {}},
                 api::Edge{"{target}/b.py", "{target}/a.py", "uses", 1, {}}};
  files.cycles = {graph::CycleGroup{"mutual", {"{target}/a.py", "{target}/b.py"}}};
  graph::LanguageSnapshot python;
  python.graphs["files"] = files;
  graph::Snapshot s =
      graph::Snapshot::create("vorlix report", "/w", "/w/p", {"python"}, std::nullopt, {{"vorlix", "5.0.4"}},
                              {{"target", "/w/p"}}, graph::GitInfo{"main", "abcdef123456", 1, std::nullopt}, {},
                              {{"python", python}});
  s.generated_at = datetime::UtcTime{1735729200, 123000000};
  return s;
}

std::string page(const std::string& current, const std::string& baseline) {
  return "<script id=\"cs-baseline\">" + baseline + "</script><script id=\"cs-current\">" + current + "</script>";
}

class InputsTest : public ::testing::Test {
 protected:
  error::Result<graph::Snapshot> load(std::string_view rel) { return load_snapshot(tree / rel); }
  std::string path(std::string_view rel) const { return (tree / rel).string(); }
  TempTree tree{"inputs"};
  const std::string json = graph::write_snapshot(sample(), jsonio::Style::Pretty);
};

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
  std::filesystem::create_directory_symlink(tree / "Newtonsoft.Json", tree / "link.json");
  tree.write("snap.json", json);
  const struct {
    const char* rel;
    bool snapshot;
  } cases[] = {{"Newtonsoft.Json", false}, {"site.html", false}, {"link.json", false},
               {"snap.json", true},        {"missing.json", true}};
  for (const auto& c : cases) EXPECT_EQ(reads_as_snapshot(tree / c.rel), c.snapshot) << c.rel;
  for (const char* rel : {"Newtonsoft.Json", "site.html", "link.json"}) {
    auto loaded = load(rel);
    ASSERT_FALSE(loaded.ok()) << rel;
    EXPECT_EQ(loaded.error().message(), path(rel) + " is a directory, not a snapshot: give the .json or .html file "
                                                    "that `vorlix report` wrote");
  }
}

TEST_F(InputsTest, ReadsBothRoutes) {
  tree.write("snap.json", json);
  tree.write("any.txt", json);
  const std::string body = graph::write_snapshot(sample(), jsonio::Style::Compact);
  tree.write("page.html", page(body, "null"));
  tree.write("baseline-only.HTM", page(" null ", body));
  for (const char* name : {"snap.json", "any.txt", "page.html", "baseline-only.HTM"}) {
    auto s = load(name);
    ASSERT_TRUE(s.ok()) << name << ": " << s.error().message();
    EXPECT_EQ(*s, sample()) << name;
  }
}

TEST_F(InputsTest, Failures) {
  const std::string body = graph::write_snapshot(sample(), jsonio::Style::Compact);
  std::string old_body = body;
  old_body.replace(old_body.find("\"5.0\""), 5, "\"4.0\"");
  tree.write("v4.json", R"({"schema_version": "4.0", "nonsense": true})");
  tree.write("v5num.json", R"({"schema_version": 5})");
  tree.write("noversion.json", R"({"target": "/x"})");
  tree.write("array.json", "[]");
  tree.write("broken.json", "{\"schema_version\": ");
  tree.write("undecodable.json", R"({"schema_version": "5.0", "plugins": 3})");
  tree.write("none.html", "<html></html>");
  tree.write("broken-current.html", page(body.substr(0, 20), body));
  tree.write("old.html", page(old_body, "null"));
  tree.write("latin1.html", "<p>\xE9</p>");
  const auto schema = [&](const char* name, const char* version) {
    return "snapshot " + path(name) + " has schema_version " + version +
           ", but this build reads version 5.0; regenerate it with `vorlix report`";
  };
  const struct {
    const char* name;
    std::string front;  // the outermost message
  } cases[] = {
      {"missing.json", "reading snapshot " + path("missing.json")},
      {"missing.html", "reading " + path("missing.html")},
      {"v4.json", schema("v4.json", "4.0")},
      {"v5num.json", schema("v5num.json", "")},
      {"noversion.json", schema("noversion.json", "")},
      {"array.json", schema("array.json", "")},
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

// A JSON snapshot is read as the generic value of its text reads, whether
// or not the text repeats a key: of repeated keys the last holds, and a
// fault is told as that value tells it, without a position in the text.
TEST_F(InputsTest, ReadsAsItsValueReads) {
  const std::string body = graph::write_snapshot(sample(), jsonio::Style::Compact);
  ASSERT_EQ(body.front(), '{');
  ASSERT_EQ(body.back(), '}');
  const auto first_field = [&](const std::string& member) { return "{" + member + "," + body.substr(1); };
  const auto last_field = [&](const std::string& member) { return body.substr(0, body.size() - 1) + "," + member + "}"; };
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = body;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  graph::Snapshot later_target = sample();
  later_target.target = "/later";
  const struct {
    const char* name;
    std::string text;
    std::optional<graph::Snapshot> snapshot;  // none: it fails as its value fails to decode
  } cases[] = {
      {"earlier.json", first_field(R"("target":"/earlier")"), sample()},
      {"later.json", last_field(R"("target":"/later")"), later_target},
      {"map-key.json", replaced(R"("versions":{)", R"("versions":{"vorlix":"0.1",)"), sample()},
      {"attribute.json", replaced(R"("cycle":"mutual")", R"("cycle":null,"cycle":"mutual")"), sample()},
      {"version.json", first_field(R"("schema_version":"4.0")"), sample()},
      {"attribute-null.json", replaced(R"("cycle":"mutual")", R"("cycle":"mutual","cycle":null)"), std::nullopt},
      {"plugins.json", last_field(R"("plugins":3)"), std::nullopt},
      {"edge.json", replaced(R"("kind":"uses")", R"("kind":"uses","kind":7)"), std::nullopt},
  };
  for (const auto& c : cases) {
    tree.write(c.name, c.text);
    auto s = load(c.name);
    if (c.snapshot) {
      ASSERT_TRUE(s.ok()) << c.name << ": " << s.error().message();
      EXPECT_EQ(*s, *c.snapshot) << c.name;
      continue;
    }
    ASSERT_FALSE(s.ok()) << c.name;
    const auto value = jsonio::parse(c.text);
    ASSERT_TRUE(value.ok()) << c.name;
    const auto decoded = graph::snapshot_from_value(*value);
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_EQ(s.error().message(), "parsing snapshot " + path(c.name) + ": " + decoded.error().message()) << c.name;
  }
  // the version is the last given, as a string, or none
  const struct {
    const char* name;
    std::string text;
    const char* version;
  } versions[] = {
      {"late-version.json", last_field(R"("schema_version":"4.0")"), "4.0"},
      {"late-number.json", last_field(R"("schema_version":5)"), ""},
      {"number-then-text.json", R"({"schema_version":5,"x":[{"schema_version":"5.0"}],"schema_version":"4.1"})", "4.1"},
  };
  for (const auto& c : versions) {
    tree.write(c.name, c.text);
    auto old = load(c.name);
    ASSERT_FALSE(old.ok()) << c.name;
    EXPECT_EQ(old.error().message(), "snapshot " + path(c.name) + " has schema_version " + c.version +
                                         ", but this build reads version 5.0; regenerate it with `vorlix report`")
        << c.name;
  }
}

// A long snapshot, whose text is given back as it is decoded, reads the
// same; one whose fault lies past what was given back is read again from
// its file to be told of, as is one that reads only as its value.
TEST_F(InputsTest, ALongSnapshotReadsTheSame) {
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
  const std::string open_end = body.substr(0, body.size() - 1);
  graph::Snapshot later = big;
  later.target = "/later";
  tree.write("big.json", body);
  tree.write("big-later.json", open_end + R"(,"target":"/later"})");
  tree.write("big-faulty.json", open_end + R"(,"plugins":3})");
  for (const auto& [name, expected] : {std::pair{"big.json", &big}, std::pair{"big-later.json", &later}}) {
    auto s = load(name);
    ASSERT_TRUE(s.ok()) << name << ": " << s.error().message();
    EXPECT_TRUE(*s == *expected) << name;
  }
  auto faulty = load("big-faulty.json");
  ASSERT_FALSE(faulty.ok());
  EXPECT_EQ(faulty.error().message(),
            "parsing snapshot " + path("big-faulty.json") + ": invalid type: integer `3`, expected a sequence");
}

// A snapshot file a checkout commits may be a FIFO or a link to an endless
// device: refused unread, saying what it is, on both routes; so is a file
// over the size limit (sparse here, so it costs no disk).
TEST_F(InputsTest, OnlyABoundedRegularFileIsRead) {
  for (const char* name : {"fifo.json", "fifo.html"}) ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0) << name;
  for (const char* name : {"zero.json", "zero.html"}) std::filesystem::create_symlink("/dev/zero", tree / name);
  for (const char* name : {"large.json", "large.html"}) {
    tree.write(name, "");
    std::filesystem::resize_file(tree / name, kMaxSnapshotBytes + 1);
  }
  const std::string fifo = "a named pipe, not a regular file";
  const std::string device = "a character device, not a regular file";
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
  AnalyzeArgs args;
  args.input = "nowhere/snap.json";
  args.plugins = {"go"};
  args.ignore_paths = {"x/**"};
  auto r = resolve_input(args, {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(),
            "--plugins does not apply to a snapshot input (nowhere/snap.json): there is nothing to analyze");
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
  tree.write("strict/vorlix.toml", "version = \"5.0\"\n");
  tree.write("lenient/vorlix.toml", "version = \"5.0\"\n[plugins.base.rules.cycles]\nmutual = false\n");
  tree.write("broken/vorlix.toml", "version = \"4.0\"\n");
  AnalyzeArgs args;
  args.input = tree / "snap.json";
  {
    ScopedCwd cwd(tree / "strict");
    auto r = resolve_input(args, {}, {});
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(r->violations.size(), 1u);
    EXPECT_EQ(r->violations[0].rule, "cycle.mutual");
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
    const std::vector<std::string> rules = {"mutual=on"};
    auto r = resolve_input(args, rules, {});
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->violations.size(), 1u);
  }
  {
    ScopedCwd cwd(tree / "broken");
    auto r = resolve_input(args, {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().chain().front(), "configuration error");
  }
}

}  // namespace
}  // namespace cli::inputs
