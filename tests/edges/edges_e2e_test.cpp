// Where the edges of a snapshot end, as a consumer of the JSON meets them:
// every edge of every level of every language ends at a node of that level,
// on the fixture trees of all the end-to-end tests; an import or include of
// a file that is no source of the language, or that the walk leaves out, is
// no edge at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::cat;
using e2e::Outcome;
using e2e::Scratch;

const fs::path kSource = fs::path(VORLIX_SOURCE_DIR);
const fs::path kEdgeFixtures = kSource / "tests/edges/fixtures";

// The eight languages that need no outside tool; Rust needs cargo.
const char* const kWithoutCargo = "c,cpp,csharp,go,js,ts,python,md";

Outcome run(const fs::path& cwd, std::vector<std::string> args) {
  return e2e::vorlix(cwd, cat(std::move(args), e2e::kGitFacts), {{"TZ", "UTC0"}, {"NO_COLOR", "1"}});
}

jsonio::Value report(const fs::path& tree, const std::vector<std::string>& more) {
  Scratch cwd;
  const Outcome o = run(cwd.path(), cat({"report", tree.string(), "--output.json.path", "-", "--config",
                                         "plugins.base.levels.functions=true"},
                                        more));
  EXPECT_EQ(o.status, 0) << tree << "\n" << o.err;
  return o.status == 0 ? jsonio::Value::parse(o.out) : jsonio::Value::object();
}

// "lang/level: source -> target" of every edge, and of every cycle member,
// that is no node of its level; the languages seen with their levels.
std::vector<std::string> loose_ends(const jsonio::Value& snapshot, std::set<std::string>& seen) {
  std::vector<std::string> loose;
  if (!snapshot.contains("languages")) return loose;
  for (const auto& [lang, language] : snapshot["languages"].items()) {
    for (const auto& [level, graph] : language["graphs"].items()) {
      seen.insert(lang + "/" + level);
      std::set<std::string> ids;
      for (const jsonio::Value& node : graph["nodes"]) ids.insert(node["id"].get<std::string>());
      for (const jsonio::Value& edge : graph["edges"]) {
        const std::string source = edge["source"].get<std::string>();
        const std::string target = edge["target"].get<std::string>();
        if (!ids.contains(source) || !ids.contains(target)) {
          loose.push_back(lang + "/" + level + ": " + source + " -> " + target);
        }
      }
      for (const jsonio::Value& cycle : graph["cycles"]) {
        for (const jsonio::Value& member : cycle["nodes"]) {
          if (!ids.contains(member.get<std::string>())) {
            loose.push_back(lang + "/" + level + ": cycle member " + member.get<std::string>());
          }
        }
      }
    }
  }
  return loose;
}

// "source -> target" of the edges of one language's level.
std::vector<std::string> edges_of(const jsonio::Value& snapshot, const std::string& lang,
                                  const std::string& level = "files") {
  std::vector<std::string> out;
  for (const jsonio::Value& edge : snapshot["languages"][lang]["graphs"][level]["edges"]) {
    out.push_back(edge["source"].get<std::string>() + " -> " + edge["target"].get<std::string>());
  }
  return out;
}

// Every fixture tree of the end-to-end tests, each language that can read
// it, both levels: no edge and no cycle member is anything but a node.
TEST(Edges, EveryEdgeOfTheFixturesEndsAtANode) {
  std::vector<fs::path> trees;
  for (const char* folder : {"tests/pipeline/fixtures", "tests/check/fixtures", "tests/report/fixtures",
                             "tests/edges/fixtures"}) {
    for (const auto& entry : fs::directory_iterator(kSource / folder)) {
      if (entry.is_directory()) trees.push_back(entry.path());
    }
  }
  ASSERT_GE(trees.size(), 14u);
  std::set<std::string> seen;
  for (const fs::path& tree : trees) {
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{"--plugins", kWithoutCargo},
          std::vector<std::string>{"--plugins", kWithoutCargo, "--config", "plugins.base.ignore.tests=false"}}) {
      const std::vector<std::string> loose = loose_ends(report(tree, more), seen);
      EXPECT_TRUE(loose.empty()) << tree << " " << more.back() << ":\n" << ::testing::PrintToString(loose);
    }
  }
  // Rust, from a copy of the plugin's workspace (cargo writes a lock file
  // into the tree it reads).
  if (process::find_program("cargo")) {
    Scratch copy;
    fs::copy(kSource / "plugins/languages/rust/tests/fixtures/workspace", copy.path(), fs::copy_options::recursive);
    const std::vector<std::string> loose = loose_ends(report(copy.path(), {"--plugins", "rust"}), seen);
    EXPECT_TRUE(loose.empty()) << ::testing::PrintToString(loose);
  } else {
    std::cout << "cargo is not on the search path: Rust left out\n";
  }
  // Both levels of every language were walked.
  for (const char* lang : {"c", "cpp", "csharp", "go", "js", "ts", "python", "md"}) {
    EXPECT_TRUE(seen.contains(std::string(lang) + "/files")) << lang;
    if (std::string_view(lang) != "md") {
      EXPECT_TRUE(seen.contains(std::string(lang) + "/functions")) << lang;
    }
  }
  if (process::find_program("cargo")) {
    EXPECT_TRUE(seen.contains("rust/files"));
    EXPECT_TRUE(seen.contains("rust/functions"));
  }
}

// App.tsx imports a stylesheet, JSON and an image beside index.tsx, util.ts
// and logo.ts, two of them also under a bundler's query: none of them is a
// module, so App.tsx depends on nothing of the project, index.tsx on App.tsx
// alone, at both levels, and the gate finds no cycle. None of the files is
// said to be no file: the verbose level says what they are.
TEST(Edges, AnImportOfAStylesheetJsonOrAnImageIsNoEdge) {
  const fs::path tree = kEdgeFixtures / "stylesheet";
  const jsonio::Value snapshot = report(tree, {});
  EXPECT_EQ(edges_of(snapshot, "ts"), (std::vector<std::string>{"{target}/src/index.tsx -> {target}/src/App.tsx"}));
  EXPECT_EQ(edges_of(snapshot, "ts", "functions"), std::vector<std::string>{});
  EXPECT_EQ(snapshot["languages"]["ts"]["graphs"]["files"]["cycles"], jsonio::Value::array());
  std::set<std::string> seen;
  EXPECT_EQ(loose_ends(snapshot, seen), std::vector<std::string>{});
  EXPECT_TRUE(seen.contains("ts/functions"));

  Scratch cwd;
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, std::vector<std::string>{"--config", "plugins.base.levels.functions=true"}}) {
    const Outcome json = run(cwd.path(), cat({"check", tree.string(), "--output-format", "json"}, more));
    EXPECT_EQ(json.status, 0) << json.out << json.err;
    EXPECT_EQ(json.out.find("index.tsx"), std::string::npos) << json.out;
    const Outcome human = run(cwd.path(), cat({"check", tree.string()}, more));
    EXPECT_EQ(human.status, 0) << human.out << human.err;
    EXPECT_NE(human.out.find("no violations"), std::string::npos) << human.out;
  }
  const Outcome verbose = run(cwd.path(), {"report", tree.string(), "--output.json.path", "-", "--output.html.path",
                                           (cwd.path() / "r.html").string(), "--output.mode", "verbose"});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_EQ(verbose.err.find("⚠"), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("] ts: dropped 5 edges that end at no node of the graph: 5 lead to a file of a kind the "
                             "language does not read (a stylesheet, an image, a JSON file or a .svelte or .vue "
                             "component a script imports), e.g. src/App.tsx:1 → src/index.scss\n"),
            std::string::npos)
      << verbose.err;
}

// Files of the tree that are no node of the language: a `.def` file a C
// source includes, a header the C graph holds included from C++, a document
// in a hidden folder the walk leaves out. None is the end of an edge, and
// fan-out counts what is left. The verbose level says what each language's
// dropped edge leads to, C and C++ naming the kinds of file they leave to
// the other.
TEST(Edges, AFileThatIsNoNodeOfTheLanguageIsTheEndOfNoEdge) {
  const jsonio::Value snapshot = report(kEdgeFixtures / "loose", {"--plugins", "c,cpp,md"});
  EXPECT_EQ(edges_of(snapshot, "c"), (std::vector<std::string>{"{target}/src/commands.c -> {target}/src/server.h",
                                                                 "{target}/src/server.c -> {target}/src/server.h"}));
  EXPECT_EQ(edges_of(snapshot, "cpp"), (std::vector<std::string>{"{target}/bench/bench.cpp -> ext:vector"}));
  EXPECT_EQ(edges_of(snapshot, "md"), (std::vector<std::string>{"{target}/AGENTS.md -> {target}/docs/guide.md",
                                                                  "{target}/docs/guide.md -> {target}/AGENTS.md"}));
  for (const jsonio::Value& node : snapshot["languages"]["c"]["graphs"]["files"]["nodes"]) {
    if (node["id"] == "{target}/src/commands.c") {
      EXPECT_EQ(node["fan_out"], 1) << node.dump();
    }
  }
  std::set<std::string> seen;
  EXPECT_EQ(loose_ends(snapshot, seen), std::vector<std::string>{});

  Scratch cwd;
  const Outcome verbose =
      run(cwd.path(), {"report", (kEdgeFixtures / "loose").string(), "--plugins", "c,cpp,md", "--output.json.path",
                       (cwd.path() / "r.json").string(), "--output.html.path", (cwd.path() / "r.html").string(),
                       "--output.mode", "verbose"});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  for (const std::string_view line : {
           "] c: dropped 1 edge that ends at no node of the graph: 1 leads to a file of a kind the language does not "
           "read (a header the other C-family language holds, a .def file), e.g. src/commands.c:4 → "
           "src/commands.def\n",
           "] cpp: dropped 1 edge that ends at no node of the graph: 1 leads to a file of a kind the language does not "
           "read (a header the other C-family language holds, a .def file), e.g. bench/bench.cpp:3 → bench/utils.h\n",
           "] md: dropped 1 edge that ends at no node of the graph: 1 leads to a file the graph does not hold (one the "
           "walk leaves out: in a folder it skips, hidden, ignored by git or outside the folder it reads; one that "
           "could not be read), e.g. AGENTS.md → .claude/skills/review/SKILL.md\n",
       }) {
    EXPECT_NE(verbose.err.find(line), std::string::npos) << line << "\n" << verbose.err;
  }
}

// The number of lines of a log that hold `word`.
size_t lines_with(const std::string& log, std::string_view word) {
  size_t count = 0;
  for (size_t start = 0; start < log.size();) {
    const size_t end = std::min(log.find('\n', start), log.size());
    if (std::string_view(log).substr(start, end - start).find(word) != std::string_view::npos) ++count;
    start = end + 1;
  }
  return count;
}

// An app maps "@/" to its own src. Analysed from the folder above, whose
// source root is that folder itself, its imports under "@/" resolve to no
// file: one warning counts them, with an example, the folder they were
// resolved from and what to do. From the app's own folder they are edges,
// and nothing is said.
TEST(Edges, AliasImportsOfAnAppAnalysedFromAboveAreCounted) {
  const fs::path parent = kEdgeFixtures / "monorepo";
  Scratch cwd;
  const Outcome above =
      run(cwd.path(), {"report", parent.string(), "--plugins", "ts", "--output.json.path", "-", "--output.html.path",
                       (cwd.path() / "r.html").string()});
  ASSERT_EQ(above.status, 0) << above.err;
  EXPECT_NE(above.err.find("] ⚠ ts: 2 imports under \"@/\" resolve to no file of the graph and give no edge, e.g. "
                           "app/src/components/button.ts:1 imports \"@/lib/api\"; \"@/\" is resolved from the "
                           "analysed folder: analyse each app from its own folder, where \"@/\" names its src "
                           "folder\n"),
            std::string::npos)
      << above.err;
  EXPECT_EQ(lines_with(above.err, "⚠"), 1u) << above.err;
  EXPECT_EQ(edges_of(jsonio::Value::parse(above.out), "ts"),
            (std::vector<std::string>{"{target}/app/src/lib/api.ts -> ext:axios",
                                      "{target}/app/src/main.ts -> {target}/app/src/lib/api.ts"}));

  const Outcome own = run(cwd.path(), {"report", (parent / "app").string(), "--output.json.path", "-",
                                       "--output.html.path", (cwd.path() / "r.html").string()});
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(lines_with(own.err, "⚠"), 0u) << own.err;
  EXPECT_EQ(edges_of(jsonio::Value::parse(own.out), "ts"),
            (std::vector<std::string>{"{target}/src/components/button.ts -> {target}/src/lib/api.ts",
                                      "{target}/src/lib/api.ts -> ext:axios",
                                      "{target}/src/main.ts -> {target}/src/components/button.ts",
                                      "{target}/src/main.ts -> {target}/src/lib/api.ts"}));
}

// The edges dropped because they end at no node are counted per language
// at the verbose level, each cause with one example; at the summary level
// nothing is said of them.
TEST(Edges, DroppedEdgesAreCountedAtTheVerboseLevel) {
  const fs::path tree = kEdgeFixtures / "loose";
  Scratch cwd;
  const std::vector<std::string> args = {"report", tree.string(), "--plugins", "c,cpp,md", "--output.json.path",
                                         (cwd.path() / "r.json").string(), "--output.html.path",
                                         (cwd.path() / "r.html").string()};
  const Outcome verbose = run(cwd.path(), cat(args, {"--output.mode", "verbose"}));
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  const char* const kOtherKind =
      "leads to a file of a kind the language does not read (a header the other C-family language holds, a .def "
      "file)";
  const char* const kNotHeld =
      "leads to a file the graph does not hold (one the walk leaves out: in a folder it skips, hidden, ignored by "
      "git or outside the folder it reads; one that could not be read)";
  for (const std::string& line : {
           std::string("] c: dropped 1 edge that ends at no node of the graph: 1 ") + kOtherKind +
               ", e.g. src/commands.c:4 → src/commands.def\n",
           std::string("] cpp: dropped 1 edge that ends at no node of the graph: 1 ") + kOtherKind +
               ", e.g. bench/bench.cpp:3 → bench/utils.h\n",
           std::string("] md: dropped 1 edge that ends at no node of the graph: 1 ") + kNotHeld +
               ", e.g. AGENTS.md → .claude/skills/review/SKILL.md\n",
       }) {
    EXPECT_NE(verbose.err.find(line), std::string::npos) << line << "\n" << verbose.err;
  }
  EXPECT_EQ(lines_with(verbose.err, "dropped"), 3u) << verbose.err;
  const Outcome summary = run(cwd.path(), args);
  ASSERT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(lines_with(summary.err, "dropped"), 0u) << summary.err;
  EXPECT_EQ(lines_with(summary.err, "⚠"), 0u) << summary.err;
}

// src/app.ts imports a file that is missing, a test file left out, a file
// named as generated, a file of the JavaScript graph, a file the ignore
// rules remove and a file of the graph; src/ignored/old.ts, which the
// ignore rules remove, imports two files that are missing. One import names
// no file, and only that one is counted at the summary level; the others
// are said at the verbose level with their causes, and the imports of the
// ignored file count for nothing, whether the rules come from `--ignore` or
// `ignore.paths`. The graph is the same whatever is said.
TEST(Edges, OnlyImportsOfNoFileAreCountedAsSuch) {
  const fs::path tree = kEdgeFixtures / "lost";
  Scratch cwd;
  const std::vector<std::string> args = {"report", tree.string(), "--plugins", "ts", "--output.json.path", "-",
                                         "--output.html.path", (cwd.path() / "r.html").string(), "--output.mode",
                                         "verbose"};
  const std::string kOneNoFile =
      "] ⚠ ts: 1 relative import resolves to no file of the tree and gives no edge, e.g. src/app.ts:1 imports "
      "\"./missing\"\n";
  const std::string kDropped =
      "] ts: dropped 4 edges that end at no node of the graph: 1 leads to a test file while test files are left "
      "out, e.g. src/app.ts:2 → src/__tests__/helpers.ts; 1 leads to a file left out for its suffix (a generated, "
      "configuration, minified or bundled file), e.g. src/app.ts:3 → src/auth.gen.ts; 1 leads to a file the ignore "
      "rules remove, e.g. src/app.ts:5 → src/ignored/old.ts; 1 leads to a file of the other of JavaScript and "
      "TypeScript, whose graph is another, e.g. src/app.ts:4 → src/legacy.js\n";
  const std::vector<std::string> kEdges = {"{target}/src/app.ts -> {target}/src/util.ts"};
  for (const std::vector<std::string>& ignore :
       {std::vector<std::string>{"--ignore", "src/ignored/**"},
        std::vector<std::string>{"--config", "plugins.base.ignore.paths=[\"src/ignored/**\"]"}}) {
    const Outcome o = run(cwd.path(), cat(args, ignore));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(kOneNoFile), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(kDropped), std::string::npos) << o.err;
    EXPECT_EQ(lines_with(o.err, "⚠"), 1u) << o.err;
    EXPECT_EQ(lines_with(o.err, "dropped"), 1u) << o.err;
    EXPECT_EQ(edges_of(jsonio::Value::parse(o.out), "ts"), kEdges);
  }
  // Without the rules the ignored file is read, and its two imports of no
  // file are counted.
  const Outcome all = run(cwd.path(), args);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.err.find("] ⚠ ts: 3 relative imports resolve to no file of the tree and give no edge, e.g. "
                         "src/app.ts:1 imports \"./missing\"\n"),
            std::string::npos)
      << all.err;
  EXPECT_EQ(lines_with(all.err, "⚠"), 1u) << all.err;
  EXPECT_EQ(edges_of(jsonio::Value::parse(all.out), "ts"),
            (std::vector<std::string>{"{target}/src/app.ts -> {target}/src/ignored/old.ts",
                                      "{target}/src/app.ts -> {target}/src/util.ts"}));
}

// The index file at the root of the analysed folder is the module of the
// folder, as any folder's index is: "../index.js" from sub/a.ts is an edge
// to index.ts, as "../other.js" is to other.ts, and nothing is said. In a
// Node package, require('..'), require('../index'), require('../index.js')
// and require('../..') of the package's index.js are edges to it, and the
// cycle they close with the index's own require fails the gate. The same
// from another folder than the tree, by a relative path.
TEST(Edges, TheRootsIndexFileIsAModuleOfTheTree) {
  Scratch cwd;
  const fs::path ts = kEdgeFixtures / "root_index";
  const Outcome ts_report = run(cwd.path(), {"report", ts.string(), "--output.json.path", "-", "--output.html.path",
                                             (cwd.path() / "r.html").string(), "--output.mode", "verbose"});
  ASSERT_EQ(ts_report.status, 0) << ts_report.err;
  EXPECT_EQ(edges_of(jsonio::Value::parse(ts_report.out), "ts"),
            (std::vector<std::string>{"{target}/index.ts -> {target}/sub/a.ts", "{target}/sub/a.ts -> {target}/index.ts",
                                      "{target}/sub/a.ts -> {target}/other.ts"}));
  EXPECT_EQ(lines_with(ts_report.err, "⚠"), 0u) << ts_report.err;
  EXPECT_EQ(lines_with(ts_report.err, "dropped"), 0u) << ts_report.err;

  const fs::path js = fs::relative(kEdgeFixtures / "node_package", cwd.path());
  const Outcome js_report = run(cwd.path(), {"report", js.string(), "--output.json.path", "-", "--output.html.path",
                                             (cwd.path() / "r.html").string(), "--output.mode", "verbose"});
  ASSERT_EQ(js_report.status, 0) << js_report.err;
  const jsonio::Value snapshot = jsonio::Value::parse(js_report.out);
  EXPECT_EQ(edges_of(snapshot, "js"),
            (std::vector<std::string>{"{target}/index.js -> {target}/lib/parse.js",
                                      "{target}/lib/deep/walk.js -> {target}/index.js",
                                      "{target}/lib/parse.js -> {target}/index.js"}));
  EXPECT_EQ(snapshot["languages"]["js"]["graphs"]["files"]["cycles"].size(), 1u) << js_report.out;
  EXPECT_EQ(lines_with(js_report.err, "⚠"), 0u) << js_report.err;
  const Outcome gate = run(cwd.path(), {"check", js.string()});
  EXPECT_EQ(gate.status, 1) << gate.out << gate.err;
  EXPECT_NE(gate.out.find("lib/parse.js"), std::string::npos) << gate.out;
  EXPECT_NE(gate.err.find("1 violation(s) found"), std::string::npos) << gate.err;
}

// src/app.ts and src/helper.ts import lib/bad.ts, beside src, which the
// walk never reads whatever the settings, and src/app.ts imports
// src/build/gen.ts, in a folder the walk skips: no edge, and each cause is
// said at the summary level with its count, an example, where the file lies
// and why it is not read. The verbose line counts the edges as dropped for
// a file said above. From another folder and from the tree itself alike.
TEST(Edges, ImportsOfScriptsTheWalkNeverReachesAreSaid) {
  const fs::path tree = kEdgeFixtures / "beside_src";
  const std::string kOutside =
      "] ⚠ ts: 2 imports lead to files outside src and give no edge, e.g. src/app.ts:1 imports \"../lib/bad\"; "
      "lib/bad.ts lies outside src, the one folder read where the analysed folder holds it (no setting widens it): "
      "neither the file nor its imports are analysed\n";
  const std::string kSkipped =
      "] ⚠ ts: 1 import leads to a file in a folder the walk skips and gives no edge, e.g. src/app.ts:2 imports "
      "\"./build/gen\"; src/build/gen.ts lies in src/build, and folders named \"node_modules\", \"dist\", "
      "\"target\", \"build\", \"out\", \".venv\", \"__pycache__\" are never read, as those of installed or built "
      "code (no setting changes them): neither the file nor its imports are analysed\n";
  Scratch elsewhere;
  for (const auto& [cwd, input] : {std::pair{elsewhere.path(), tree}, std::pair{tree, fs::path(".")}}) {
    const Outcome o = run(cwd, {"report", input.string(), "--output.json.path", "-", "--output.html.path",
                                (elsewhere.path() / "r.html").string(), "--output.mode", "verbose"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(kOutside), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(kSkipped), std::string::npos) << o.err;
    EXPECT_EQ(lines_with(o.err, "⚠"), 2u) << o.err;
    EXPECT_NE(o.err.find("] ts: dropped 3 edges that end at no node of the graph: 3 touch a file left out above, "
                         "e.g. src/app.ts:1 → lib/bad.ts\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(edges_of(jsonio::Value::parse(o.out), "ts"),
              (std::vector<std::string>{"{target}/src/app.ts -> {target}/src/helper.ts"}));
  }
}

}  // namespace
