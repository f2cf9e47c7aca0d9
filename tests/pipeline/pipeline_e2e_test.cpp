// `vorlix report` run as a user runs it, on small Python, JavaScript,
// TypeScript, C# and Go projects and a Markdown documentation tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/started.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::cat;
using e2e::Outcome;
using e2e::read;
using e2e::Scratch;
using e2e::write;

const fs::path kFixtures = fs::path(VORLIX_SOURCE_DIR) / "tests/pipeline/fixtures";
const fs::path kExpected = fs::path(VORLIX_SOURCE_DIR) / "tests/pipeline/expected";
const std::vector<std::string>& kGit = e2e::kGitFacts;

// Every file below `dir`, relative, sorted.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_directory()) out.push_back(fs::relative(e.path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the binary in `cwd` with a fixed time zone.
Outcome vorlix(const fs::path& cwd, std::vector<std::string> args) {
  return e2e::vorlix(cwd, std::move(args), {{"TZ", "UTC0"}});
}

// What the expectations hold of a snapshot (see README.md), with the
// fixture's absolute path written "<fixture>".
jsonio::Value expectation(const jsonio::Value& snapshot, const fs::path& fixture) {
  using jsonio::Value;
  Value out = Value::object();
  for (const char* key : {"plugins", "git", "roots", "config_file", "schema_version"}) {
    if (snapshot.contains(key)) out[key] = snapshot[key];
  }
  // Where the fixture stands in the checkout of this repository, if it is
  // one: a fact of the clone, not of the fixture.
  if (out.contains("git")) out["git"].erase("prefix");
  Value timings = Value::array();
  for (const Value& t : snapshot["timings"]) timings.push_back(Value{{"stage", t["stage"]}, {"detail", t["detail"]}});
  out["timings"] = timings;
  Value languages = Value::object();
  for (const auto& [lang, language] : snapshot["languages"].items()) {
    for (const auto& [level, graph] : language["graphs"].items()) {
      Value g = Value::object();
      for (const char* key : {"nodes", "edges", "cycles", "stats", "ui"}) g[key] = graph[key];
      for (const char* key : {"node_attributes", "edge_kinds", "node_kinds", "cycle_kinds", "attribute_groups"}) {
        Value names = Value::array();
        for (const auto& [name, spec] : graph[key].items()) names.push_back(name);
        g[key] = names;
      }
      languages[lang][level] = g;
    }
  }
  out["languages"] = languages;
  std::string text = out.dump(2);
  const std::string root = fixture.string();
  for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
    text.replace(at, root.size(), "<fixture>");
  }
  return Value::parse(text);
}

// The snapshot text with the values that change from run to run blanked.
std::string without_run_times(const std::string& text) {
  static const std::regex generated(R"re("generated_at": "[^"]*")re");
  static const std::regex ms(R"re("ms": [0-9]+)re");
  return std::regex_replace(std::regex_replace(text, generated, "\"generated_at\": \"-\""), ms, "\"ms\": 0");
}

TEST(Pipeline, SnapshotMatchesExpectations) {
  const bool update = std::getenv("VORLIX_UPDATE_EXPECTED") != nullptr;
  const struct {
    const char* fixture;
    const char* expected;
    std::vector<std::string> extra;
  } cases[] = {
      // Packages, relative imports, __init__.py, test files, a chain cycle,
      // an ignored path and the functions level from its own vorlix.toml.
      {"packages", "packages.json", {}},
      // Flat modules with a mutual cycle, the files level alone.
      {"flat", "flat.json", {}},
      // The same with the functions level switched on for every language.
      {"flat", "flat-functions.json", {"--config", "plugins.base.levels.functions=true"}},
      // Markdown documents linking each other, with fences, images, web and
      // mail links, a directory, missing and unlisted targets, a cycle (no
      // cycle rule for Markdown by default) and a document that is not UTF-8.
      {"docs", "docs.json", {}},
      // C#: namespaces block, nested and file-scoped, usings resolved from
      // the namespace they stand in, aliases, global:: and static usings, a
      // namespace declared in several files, a skipped build directory and a
      // chain cycle; test files dropped.
      {"csharp", "csharp.json", {}},
      // The same with the test files kept and the functions level on.
      {"csharp", "csharp-tests-functions.json",
       {"--config", "plugins.base.ignore.tests=false", "--config", "plugins.base.levels.functions=true"}},
      // C and C++ in one tree: every way an include resolves, and the
      // directives that are none; the functions level on.
      {"cfamily", "cfamily.json", {"--config", "plugins.base.levels.functions=true"}},
      // C++ written with .h headers and no C source: the headers are C++ (C
      // is not even detected), and <lib/api.h> finds include/lib/api.h, not
      // the copy under single_include/; with C's extensions set by the
      // project, the headers are C's again.
      {"cppheaders", "cppheaders.json", {"--config", "plugins.base.levels.functions=true"}},
      {"cppheaders", "cppheaders-c-extensions.json", {"--config", "plugins.c.extensions=c,h"}},
      // A Go module: packages of several files, an internal package, a
      // command, vendor and testdata pruned, a commented module line.
      {"go-shop", "go-shop.json", {}},
      // The same with its test files kept and the functions level on.
      {"go-shop", "go-shop-tests.json",
       {"--config", "plugins.go.ignore.tests=false", "--config", "plugins.base.levels.functions=true"}},
      // A quoted module path; the root package importing itself, a missing
      // package, a path that only starts like the module's, an empty and a
      // raw literal, a file with syntax errors.
      {"go-edge", "go-edge.json", {}},
      // No go.mod: every import is external.
      {"go-nomod", "go-nomod.json", {"--plugins", "go"}},
      // A tab and back quotes on the module line.
      {"go-tab", "go-tab.json", {}},
      // TypeScript with a src directory and both markers, so JavaScript too:
      // relative, `@/`, index and extension-replacing imports, a `.js`
      // specifier for a `.ts` file, scoped and deep packages, require,
      // re-exports, a dynamic import, test and generated files, .tsx and .TSX,
      // a mutual cycle; with the functions level.
      {"webapp", "webapp.json", {}},
      {"webapp", "webapp-functions.json", {"--config", "plugins.base.levels.functions=true"}},
      // JavaScript without src: .mjs/.cjs/.jsx, `.` as an import, an absolute
      // path and a URL (no node), a default export of a string, a minified
      // and a configuration file, a test directory, a file that is no UTF-8.
      {"jsnosrc", "jsnosrc.json", {}},
  };
  for (const auto& c : cases) {
    Scratch cwd;
    const fs::path fixture = kFixtures / c.fixture;
    const Outcome o = vorlix(cwd.path(), cat(cat({"report", fixture.string(), "--output.json.path", "-"}, kGit), c.extra));
    ASSERT_EQ(o.status, 0) << c.expected << "\n" << o.err;
    const jsonio::Value got = expectation(jsonio::Value::parse(o.out), fixture);
    const fs::path file = kExpected / c.expected;
    if (update) {
      write(file, got.dump(2) + "\n");
      continue;
    }
    ASSERT_TRUE(fs::exists(file)) << file << " is missing; see tests/pipeline/README.md";
    const jsonio::Value want = jsonio::Value::parse(read(file));
    EXPECT_EQ(got, want) << c.expected << " differs; the snapshot's expectation now reads:\n" << got.dump(2);
  }
}

// Two runs write the same bytes but for the time of generation and the
// stage durations.
TEST(Pipeline, SecondRunIsByteIdentical) {
  Scratch cwd;
  const std::vector<std::string> args =
      cat({"report", (kFixtures / "packages").string(), "--output.json.path", "-"}, kGit);
  const Outcome first = vorlix(cwd.path(), args);
  const Outcome second = vorlix(cwd.path(), args);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(first.out.empty());
  EXPECT_EQ(without_run_times(first.out), without_run_times(second.out));
}

// A plain `report` writes the JSON snapshot under .vorlix/ in the working
// directory, named from its time and commit, beside a `.gitignore` that
// keeps the folder out of git; reading it back writes it again unchanged.
TEST(Pipeline, DefaultArtifactAndReadingItBack) {
  Scratch cwd;
  const Outcome o = vorlix(cwd.path(), cat({"report", (kFixtures / "flat").string()}, kGit));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  std::vector<std::string> files = files_in(cwd.path());
  ASSERT_EQ(files.size(), 3u) << o.err;
  EXPECT_EQ(files[0], ".vorlix/.gitignore");
  EXPECT_EQ(read(cwd / files[0]), "*\n");
  files.erase(files.begin());
  // The page and the snapshot share their name.
  EXPECT_EQ(files[0], files[1].substr(0, files[1].size() - 5) + ".html");
  files.erase(files.begin());
  EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(\.vorlix/\d{8}-\d{6}-012\.json)"))) << files[0];
  EXPECT_NE(o.err.find("] json-report=" + files[0] + "\n"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("] html-report=" + files[0].substr(0, files[0].size() - 5) + ".html\n"), std::string::npos) << o.err;

  const std::string written = read(cwd / files[0]);
  const jsonio::Value snapshot = jsonio::Value::parse(written);
  // The name comes from the snapshot's own time (in UTC here).
  const std::string when = snapshot["generated_at"].get<std::string>();
  const std::string stamp = when.substr(0, 4) + when.substr(5, 2) + when.substr(8, 2) + "-" + when.substr(11, 2) +
                            when.substr(14, 2) + when.substr(17, 2);
  EXPECT_EQ(files[0], ".vorlix/" + stamp + "-012.json");

  Scratch elsewhere;
  const Outcome again = vorlix(elsewhere.path(), {"report", (cwd / files[0]).string(), "--output.json.path", "-"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, written);
  // The page still goes to its own file, named like the snapshot.
  EXPECT_EQ(files_in(elsewhere.path()),
            (std::vector<std::string>{".vorlix/.gitignore", files[0].substr(0, files[0].size() - 5) + ".html"}));
}

// The report page carries the snapshot: `check` on the page finds what it
// finds on the directory, in the same words. The directory is a copy
// outside every git checkout: in one, its SARIF names each file from the
// checkout's top, which a snapshot read back does not know.
TEST(Pipeline, CheckReadsTheReportPage) {
  Scratch cwd;
  const fs::path dir = cwd / "flat";
  fs::copy(kFixtures / "flat", dir, fs::copy_options::recursive);
  const Outcome written = vorlix(cwd.path(), cat({"report", dir.string(), "--output.html.path", "page.html"}, kGit));
  ASSERT_EQ(written.status, 0) << written.err;
  ASSERT_TRUE(fs::exists(cwd / "page.html")) << written.err;
  for (const char* format : {"human", "json", "sarif"}) {
    const Outcome from_dir = vorlix(cwd.path(), {"check", dir.string(), "--output-format", format});
    const Outcome from_page = vorlix(cwd.path(), {"check", (cwd / "page.html").string(), "--output-format", format});
    EXPECT_EQ(from_page.status, from_dir.status) << format;
    EXPECT_EQ(from_page.out, from_dir.out) << format;
    EXPECT_NE(from_dir.out.find("cycle.mutual"), std::string::npos) << from_dir.out;
  }
}

// A remote's credentials never reach the snapshot or the log.
TEST(Pipeline, GitFactsFromACheckout) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  Scratch repo;
  fs::copy(kFixtures / "flat", repo.path(), fs::copy_options::recursive);
  const auto git = [&](std::vector<std::string> args) {
    std::vector<std::string> full = {"-c", "user.name=t", "-c", "user.email=t@example.com", "-c", "commit.gpgsign=false"};
    auto r = process::run(process::Command{"git", cat(full, args), repo.path(), {}});
    ASSERT_TRUE(r.ok() && r->status.success()) << args[0];
  };
  git({"init", "-q", "-b", "trunk"});
  git({"add", "."});
  git({"commit", "-q", "-m", "first"});
  git({"remote", "add", "origin", "https://ci:glpat-s3cret@gitlab.example.com/team/flat.git"});
  write(repo / "config.py", "DEFAULTS = {}\n");

  Scratch cwd;
  const Outcome o = vorlix(cwd.path(), {"--output.mode", "verbose", "report", repo.path().string(), "--output.json.path", "-"});
  ASSERT_EQ(o.status, 0) << o.err;
  const jsonio::Value snapshot = jsonio::Value::parse(o.out);
  EXPECT_EQ(snapshot["git"]["branch"], "trunk");
  EXPECT_EQ(snapshot["git"]["commit"].get<std::string>().size(), 12u);
  EXPECT_EQ(snapshot["git"]["dirty_files"], 1);
  EXPECT_EQ(snapshot["git"]["origin"], "https://gitlab.example.com/team/flat.git");
  EXPECT_EQ(o.out.find("s3cret"), std::string::npos);
  EXPECT_EQ(o.err.find("s3cret"), std::string::npos);
  EXPECT_NE(o.err.find("↳ git rev-parse --short=12 HEAD — "), std::string::npos) << o.err;
}

// The user part of a URL given on the command line (a CI token in the
// origin) is written nowhere: not in the snapshot's origin or command, not
// in the page, not in the start and closing lines; with the origin given
// as one argument or as two.
TEST(Pipeline, CredentialsOfUrlArgumentsAreWrittenNowhere) {
  const std::string secret = "glpat-T0KEN";
  const std::string url = "https://ci:" + secret + "@gitlab.example.com/team/flat.git";
  const std::string clean = "https://gitlab.example.com/team/flat.git";
  const std::string fixture = (kFixtures / "flat").string();
  const std::vector<std::string> origins[] = {{"--git.origin", url}, {"--git.origin=" + url}};
  for (const std::vector<std::string>& origin : origins) {
    Scratch cwd;
    const std::vector<std::string> report = {"--output.mode", "verbose", "report", fixture, "--output.json.path",
                                             "-", "--output.html.path", "page.html"};
    const std::vector<std::string> args = cat(cat(report, kGit), origin);
    const Outcome o = vorlix(cwd.path(), args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.find(secret), std::string::npos) << origin[0];
    EXPECT_EQ(o.err.find(secret), std::string::npos) << o.err;
    ASSERT_EQ(files_in(cwd.path()), std::vector<std::string>{"page.html"}) << origin[0];
    EXPECT_EQ(read(cwd / "page.html").find(secret), std::string::npos) << origin[0];

    std::string command = "vorlix";
    for (std::string arg : args) {
      if (const size_t at = arg.find(url); at != std::string::npos) arg.replace(at, url.size(), clean);
      command += " " + arg;
    }
    const jsonio::Value snapshot = jsonio::Value::parse(o.out);
    EXPECT_EQ(snapshot["command"], command);
    EXPECT_EQ(snapshot["git"]["origin"], clean);
    EXPECT_NE(o.err.find("] ▶ " + command + "\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("] ✓ " + command + " — "), std::string::npos) << o.err;
  }
}

// Edge ends are written relative to the tree, in the JSON and in the page:
// the same tree analysed at two places gives the same edges, and none shows
// where it lay. A file of the tree that is no node (a header in a folder the
// C plugin leaves out, a hidden document) is the end of no edge at all.
TEST(Pipeline, EdgeEndsDoNotShowWhereTheTreeLies) {
  const auto edges_of = [](const jsonio::Value& snapshot) {
    std::vector<std::string> out;
    for (const auto& [lang, language] : snapshot["languages"].items()) {
      for (const jsonio::Value& edge : language["graphs"]["files"]["edges"]) {
        out.push_back(lang + " " + edge["source"].get<std::string>() + " -> " + edge["target"].get<std::string>());
      }
    }
    return out;
  };
  std::vector<std::vector<std::string>> runs;
  for (int place = 0; place < 2; ++place) {
    Scratch tree;
    write(tree / "src/a.c", "#include \"../tests/helper.h\"\n#include \"b.h\"\nint a(void) { return helper(); }\n");
    write(tree / "src/b.h", "int b(void);\n");
    write(tree / "tests/helper.h", "int helper(void);\n");
    write(tree / "README.md", "# p\n\nSee [how to help](.github/CONTRIBUTING.md) and [the guide](docs/guide.md).\n");
    write(tree / "docs/guide.md", "# Guide\n");
    write(tree / ".github/CONTRIBUTING.md", "# Contributing\n");
    Scratch cwd;
    const Outcome o = vorlix(cwd.path(), cat({"report", tree.path().string(), "--plugins", "c,md", "--output.json.path",
                                              "-", "--output.html.path", "page.html"},
                                             kGit));
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> edges = edges_of(jsonio::Value::parse(o.out));
    for (const std::string& edge : edges) EXPECT_EQ(edge.find(tree.path().string()), std::string::npos) << edge;
    // The page carries the same edges.
    const Outcome page = vorlix(cwd.path(), {"report", (cwd / "page.html").string(), "--output.json.path", "-"});
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(edges_of(jsonio::Value::parse(page.out)), edges);
    runs.push_back(edges);
  }
  EXPECT_EQ(runs[0], (std::vector<std::string>{"c {target}/src/a.c -> {target}/src/b.h",
                                               "md {target}/README.md -> {target}/docs/guide.md"}));
  EXPECT_EQ(runs[1], runs[0]);
}

// A git that does not end (here one on the search path that starts a
// helper of its own and then sleeps) does not outlive a run that a SIGTERM,
// SIGINT or SIGHUP ends: the run ends by that signal and neither git nor
// its helper is left running.
TEST(Pipeline, AnInterruptedRunLeavesNoGitBehind) {
  Scratch tree;
  fs::copy(kFixtures / "flat", tree.path(), fs::copy_options::recursive);
  Scratch bin;
  write(bin / "git", "#!/bin/sh\nsleep 300 &\necho $! >>\"$FAKE_PIDS\"\necho $$ >>\"$FAKE_PIDS\"\nexec sleep 300\n");
  fs::permissions(bin / "git", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    Scratch cwd;
    const fs::path pids = cwd / "pids";
    e2e::Started run(cwd.path(), {"report", tree.path().string(), "--output.json.path", (cwd / "out.json").string()},
                     {{"TZ", "UTC0"},
                      {"PATH", bin.path().string() + ":" + (path ? path : "/usr/bin:/bin")},
                      {"FAKE_PIDS", pids.string()}});
    // Both pids written: git has started its helper and is sleeping.
    std::vector<pid_t> started;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (started.size() < 2 && std::chrono::steady_clock::now() < end && !run.ended()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      started.clear();
      std::istringstream lines(read(pids));
      for (long pid = 0; lines >> pid;) started.push_back(static_cast<pid_t>(pid));
    }
    ASSERT_EQ(started.size(), 2u) << "git never started\n" << run.err();
    ::kill(run.pid(), sig);
    const std::optional<int> status = run.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "still running after the signal\n" << run.err();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << sig << ": " << e2e::describe_status(*status);
    for (const pid_t pid : started) {
      EXPECT_TRUE(e2e::ends_within(pid, std::chrono::seconds(10))) << sig << ": " << pid << " is still running";
      ::kill(pid, SIGKILL);
    }
    EXPECT_FALSE(fs::exists(cwd / "out.json"));
  }
}

// A Markdown document that is not UTF-8 is named in the log. The project's
// [plugins.md] table changes how the documents are described, never which
// documents and links make the graph.
TEST(Pipeline, MarkdownGraphIgnoresTheProjectTable) {
  // A link to a document outside the graph is written under {target}.
  const auto files_level = [](const Outcome& o, const fs::path& root) {
    EXPECT_EQ(o.status, 0) << o.err;
    return expectation(jsonio::Value::parse(o.out), root)["languages"]["md"]["files"];
  };
  const fs::path fixture = kFixtures / "docs";
  Scratch cwd;
  const Outcome plain = vorlix(cwd.path(), cat({"report", fixture.string(), "--output.json.path", "-"}, kGit));
  const jsonio::Value before = files_level(plain, fixture);
  EXPECT_NE(plain.err.find("] ⚠ md: skipped legacy/latin1.md: not valid UTF-8 text\n"), std::string::npos)
      << plain.err;

  Scratch project;
  fs::copy(fixture, project.path(), fs::copy_options::recursive);
  write(project / "vorlix.toml",
        "version = \"5.0\"\n[plugins.md]\nextensions = [\"png\"]\nskip_dirs = []\n"
        "[plugins.md.node_attributes.links]\nlabel = \"References\"\n");
  const Outcome overlaid = vorlix(cwd.path(), cat({"report", project.path().string(), "--output.json.path", "-"}, kGit));
  const jsonio::Value after = files_level(overlaid, project.path());
  EXPECT_FALSE(before["nodes"].empty());
  EXPECT_EQ(after["nodes"], before["nodes"]);
  EXPECT_EQ(after["edges"], before["edges"]);
  const jsonio::Value snapshot = jsonio::Value::parse(overlaid.out);
  EXPECT_EQ(snapshot["languages"]["md"]["graphs"]["files"]["node_attributes"]["links"]["label"], "References");
}

// Documents that link each other are normal: Markdown cycles fail the gate
// only when the project switches the cycle rules on.
TEST(Pipeline, MarkdownCyclesPassTheGateByDefault) {
  Scratch cwd;
  const std::string fixture = (kFixtures / "docs").string();
  const Outcome plain = vorlix(cwd.path(), cat({"check", fixture}, kGit));
  EXPECT_EQ(plain.status, 0) << plain.err;
  const Outcome gated = vorlix(cwd.path(), cat({"check", fixture, "--config", "plugins.md.rules.cycles.mutual=true"}, kGit));
  EXPECT_EQ(gated.status, 1) << gated.err;
  EXPECT_NE(gated.err.find("] error: 1 violation(s) found\n"), std::string::npos) << gated.err;
}

TEST(Pipeline, BadInputs) {
  Scratch trees;
  write(trees / "nopython/readme.txt", "hello\n");
  write(trees / "empty/pyproject.toml", "");
  write(trees / "odd/setup.py", "");
  write(trees / "odd/pkg/__init__.py", "");
  write(trees / "odd/pkg/broken.py", "def f(:\n    return (\n");
  std::string binary(4096, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) % 256);
  write(trees / "odd/pkg/blob.py", binary);
  write(trees / "odd/pkg/ok.py", "from . import broken\nfrom . import blob\n");
  write(trees / "badc/a.c", "");
  write(trees / "badc/vorlix.toml", "version = \"5.0\"\n[plugins.c.structure]\ninclude_directive = 1\n");
  const std::string root = trees.path().string();

  const struct {
    const char* what;
    std::string input;
    int status;
    std::string log;  // a line the log must hold
    std::vector<std::string> args = {};
  } cases[] = {
      {"missing input", root + "/absent", 1, "error: input not found: " + root + "/absent: No such file or directory"},
      {"a file as input", root + "/odd/setup.py", 1, "error: input is not a directory: " + root + "/odd/setup.py"},
      {"no python", root + "/nopython", 0, "notice: no supported language detected in " + root + "/nopython"},
      {"empty project", root + "/empty", 1,
       "error: all detected languages produced empty graphs in " + root + "/empty — no source files were analysed"},
      {"snapshot file missing", root + "/old.json", 1, "error: reading snapshot " + root + "/old.json"},
      {"a C-family setting of the wrong type", root + "/badc", 1,
       "error: configuration error: building the plugin table for language \"c\": c-family "
       "[structure].include_directive: invalid type: integer `1`, expected a string\nin "
       "`structure.include_directive`\n"},
      {"unwritable artifact path", root + "/odd", 1, "error: creating directory setup.py: ",
       {"--output.json.path", "setup.py/x.json"}},
  };
  for (const auto& c : cases) {
    Scratch cwd;
    write(cwd / "setup.py", "");  // a file where a directory is asked for
    const Outcome o = vorlix(cwd.path(), cat(cat({"report", c.input}, kGit), c.args));
    EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.err;
    EXPECT_NE(o.err.find("] " + c.log), std::string::npos) << c.what << "\n" << o.err;
    // A failed run leaves nothing behind.
    if (c.status != 0) {
      EXPECT_EQ(files_in(cwd.path()), std::vector<std::string>{"setup.py"}) << c.what;
    }
  }

  // Syntax errors and binary bytes in .py files: no crash, every file a node.
  Scratch cwd;
  const Outcome o = vorlix(cwd.path(), cat({"report", root + "/odd", "--output.json.path", "-"}, kGit));
  ASSERT_EQ(o.status, 0) << o.err;
  const jsonio::Value snapshot = jsonio::Value::parse(o.out);
  ASSERT_TRUE(snapshot["languages"].contains("python")) << o.out.substr(0, 2000) << o.err;
  std::vector<std::string> ids;
  for (const auto& node : snapshot["languages"]["python"]["graphs"]["files"]["nodes"]) {
    ids.push_back(node["id"].get<std::string>());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"{target}/pkg/__init__.py", "{target}/pkg/blob.py",
                                            "{target}/pkg/broken.py", "{target}/pkg/ok.py", "{target}/setup.py"}));
}

// A language whose every file the ignore rules leave out has nothing to
// gate: it is skipped as one that found nothing, in every language, and a
// run whose every language is skipped fails rather than pass in silence.
// One language left with files carries the run alone. (Rust, whose graph
// needs cargo, takes the same road through the language run.)
TEST(Pipeline, ALanguageWhoseEveryFileIsIgnoredIsSkipped) {
  const struct {
    const char* lang;
    std::vector<std::pair<const char*, const char*>> files;
  } languages[] = {
      {"c", {{"a.c", "int main(void) { return 0; }\n"}}},
      {"cpp", {{"a.cpp", "int main() { return 0; }\n"}}},
      {"csharp", {{"A.cs", "namespace A { class B {} }\n"}}},
      {"go", {{"go.mod", "module x\n\ngo 1.21\n"}, {"a.go", "package x\n\nfunc F() int { return 1 }\n"}}},
      {"js", {{"package.json", "{\"name\": \"x\"}\n"}, {"a.js", "module.exports = 1;\n"}}},
      {"ts", {{"tsconfig.json", "{}\n"}, {"a.ts", "export const a = 1;\n"}}},
      {"python", {{"pyproject.toml", "[project]\nname = \"x\"\n"}, {"a.py", "x = 1\n"}}},
      {"md", {{"README.md", "# A\n"}}},
  };
  const std::string ignore_all = "version = \"5.0\"\n[plugins.base.ignore]\npaths = [\"**\"]\n";
  for (const auto& language : languages) {
    Scratch tree;
    for (const auto& [name, text] : language.files) write(tree / name, text);
    write(tree / "vorlix.toml", ignore_all);
    const std::string skipped = "] ⚠ plugin '" + std::string(language.lang) +
                                "' produced no nodes — skipping (the ignore rules leave none of its files)\n";
    const std::string failed = "] error: all detected languages produced empty graphs in " + tree.path().string() +
                               " — no source files were analysed\n";
    // Detected, and named with --plugins.
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--plugins", language.lang}}) {
      const Outcome o = vorlix(tree.path(), cat(cat({"check", ".", "--threshold", "file.sloc=1"}, kGit), more));
      EXPECT_EQ(o.status, 1) << language.lang << "\n" << o.err;
      EXPECT_EQ(o.out, "") << language.lang;
      EXPECT_NE(o.err.find(skipped), std::string::npos) << language.lang << "\n" << o.err;
      EXPECT_NE(o.err.find(failed), std::string::npos) << language.lang << "\n" << o.err;
    }
  }

  // Python ignored, Markdown kept: the snapshot holds Markdown alone.
  Scratch mixed;
  write(mixed / "pyproject.toml", "[project]\nname = \"x\"\n");
  write(mixed / "pkg/a.py", "x = 1\n");
  write(mixed / "README.md", "# A\n");
  write(mixed / "vorlix.toml", "version = \"5.0\"\n[plugins.base.ignore]\npaths = [\"**/*.py\"]\n");
  const Outcome o = vorlix(mixed.path(), cat({"report", ".", "--output.json.path", "-", "--output.html.path",
                                              (mixed / "page.html").string()},
                                             kGit));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("] ⚠ plugin 'python' produced no nodes — skipping (the ignore rules leave none of its "
                       "files)\n"),
            std::string::npos)
      << o.err;
  const jsonio::Value snapshot = jsonio::Value::parse(o.out);
  EXPECT_EQ(snapshot["plugins"], jsonio::Value::parse("[\"md\"]"));
  EXPECT_FALSE(snapshot["languages"].contains("python"));
}

// A monorepo keeps a tsconfig.json per package: analysed from its root,
// TypeScript is not detected, and the run says so once, with the count of
// what the way in would read (a declaration file too), the folders that
// hold one and the way in; `--plugins` brings those files in.
TEST(Pipeline, ALanguageWithoutItsMarkerIsToldOnce) {
  Scratch tree;
  write(tree / "package.json", "{\"name\": \"mono\", \"private\": true}\n");
  write(tree / "scripts/release.js", "module.exports = 1;\n");
  write(tree / "packages/a/tsconfig.json", "{}\n");
  write(tree / "packages/a/src/a.ts", "import { b } from './b';\nexport const a = b;\n");
  write(tree / "packages/a/src/b.ts", "export const b = 1;\n");
  write(tree / "packages/a/src/types.d.ts", "export type T = number;\n");
  write(tree / "packages/a/node_modules/dep/index.ts", "export {};\n");
  write(tree / "packages/b/tsconfig.json", "{}\n");
  write(tree / "packages/b/src/view.tsx", "export const v = 1;\n");
  const std::vector<std::string> report = {"report", ".", "--output.json.path", "-", "--output.html.path",
                                           "/dev/null"};
  const std::string warning =
      "] ⚠ ts: 4 files left out (3 .ts, 1 .tsx): ts is detected by a tsconfig.json in the analysed folder " +
      tree.path().string() +
      ", which holds none; packages/a and packages/b hold one → run with `--plugins js,ts`, or analyse one of the "
      "folders that hold a tsconfig.json\n";

  const Outcome detected = vorlix(tree.path(), cat(report, kGit));
  ASSERT_EQ(detected.status, 0) << detected.err;
  EXPECT_EQ(jsonio::Value::parse(detected.out)["plugins"], jsonio::Value::parse("[\"js\"]"));
  const std::size_t at = detected.err.find(warning);
  EXPECT_NE(at, std::string::npos) << detected.err;
  EXPECT_EQ(detected.err.find("⚠ ts:", at + warning.size()), std::string::npos) << detected.err;  // once
  EXPECT_NE(detected.err.find("] analysed: js 1 file; left out: ts 4 files\n"), std::string::npos) << detected.err;

  // A key TypeScript reads as built in counts as built in: the project's
  // setting is warned of, and the count stays.
  const Outcome settled =
      vorlix(tree.path(), cat(cat(report, {"--config", "plugins.ts.skip_suffixes=[\"b.ts\"]"}), kGit));
  ASSERT_EQ(settled.status, 0) << settled.err;
  EXPECT_NE(settled.err.find(warning), std::string::npos) << settled.err;
  EXPECT_NE(settled.err.find("key 'skip_suffixes' is read as built in"), std::string::npos) << settled.err;

  // `check` says it too; `quiet` says neither.
  const Outcome gate = vorlix(tree.path(), cat({"check", "."}, kGit));
  EXPECT_EQ(gate.status, 0) << gate.err;
  EXPECT_NE(gate.err.find(warning), std::string::npos) << gate.err;
  const Outcome quiet = vorlix(tree.path(), cat(cat({"--output.mode", "quiet"}, report), kGit));
  EXPECT_EQ(quiet.err, "");

  const Outcome named = vorlix(tree.path(), cat(cat(report, {"--plugins", "js,ts"}), kGit));
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err.find("⚠"), std::string::npos) << named.err;
  EXPECT_NE(named.err.find("] analysed: js 1 file, ts 4 files\n"), std::string::npos) << named.err;
  const jsonio::Value files = jsonio::Value::parse(named.out)["languages"]["ts"]["graphs"]["files"];
  bool edge = false;
  for (const jsonio::Value& e : files["edges"]) {
    edge = edge || (e["source"] == "{target}/packages/a/src/a.ts" && e["target"] == "{target}/packages/a/src/b.ts");
  }
  EXPECT_TRUE(edge) << files["edges"].dump();

  // Analysed from the package, TypeScript is detected and nothing is said.
  const Outcome package = vorlix(tree / "packages/a", cat(report, kGit));
  ASSERT_EQ(package.status, 0) << package.err;
  EXPECT_EQ(package.err.find("⚠"), std::string::npos) << package.err;
}

// A Go service kept in a folder of a repository: analysed from the root, Go
// is not detected, and the count of its files left out is what `--plugins`
// then analyses, its test files apart; the analysed line names those.
TEST(Pipeline, TheFilesLeftOutAreThoseTheWayInAnalyses) {
  Scratch tree;
  write(tree / "README.md", "# Shop\n");
  write(tree / "service/go.mod", "module shop\n");
  write(tree / "service/main.go", "package main\n\nimport \"shop/util\"\n\nfunc main() { util.Str() }\n");
  write(tree / "service/main_test.go", "package main\n");
  write(tree / "service/util/str.go", "package util\n\nfunc Str() {}\n");
  write(tree / "service/util/str_test.go", "package util\n");
  write(tree / "service/util/num_test.go", "package util\n");
  const std::vector<std::string> report = {"report", ".", "--output.json.path", "/dev/null", "--output.html.path",
                                           "/dev/null"};
  const Outcome detected = vorlix(tree.path(), cat(report, kGit));
  ASSERT_EQ(detected.status, 0) << detected.err;
  EXPECT_NE(detected.err.find("] ⚠ go: 2 files left out (2 .go): go is detected by a go.mod in the analysed folder " +
                              tree.path().string() +
                              ", which holds none; service holds one → analyse service (`--plugins go,md` reads "
                              "the files too, but with no go.mod in the analysed folder every import becomes an "
                              "external node)\n"),
            std::string::npos)
      << detected.err;
  EXPECT_NE(detected.err.find("] analysed: md 1 file; left out: go 2 files\n"), std::string::npos) << detected.err;

  const Outcome named = vorlix(tree.path(), cat(report, cat({"--plugins", "go,md"}, kGit)));
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find("] analysed: go 2 files, md 1 file; left out: go 3 test files\n"), std::string::npos)
      << named.err;
  // What that run makes of the module's own imports is said.
  EXPECT_NE(named.err.find("] ⚠ go: 1 import becomes an external node though the tree holds its package, e.g. "
                           "service/main.go:3 imports \"shop/util\"; \"shop\" is the module of service"),
            std::string::npos)
      << named.err;
  // With test files kept, they are counted and read alike.
  const std::vector<std::string> kept = {"--config", "plugins.base.ignore.tests=false"};
  const Outcome all = vorlix(tree.path(), cat(cat(report, kept), kGit));
  EXPECT_NE(all.err.find("] ⚠ go: 5 files left out (5 .go)"), std::string::npos) << all.err;
  const Outcome all_named = vorlix(tree.path(), cat(cat(report, kept), cat({"--plugins", "go,md"}, kGit)));
  EXPECT_NE(all_named.err.find("] analysed: go 5 files, md 1 file\n"), std::string::npos) << all_named.err;
}

// A TypeScript library whose package.json marks JavaScript, and a
// JavaScript package that ships declarations: everything there is read,
// and nothing is said to be left out.
TEST(Pipeline, NothingLeftOutNothingSaid) {
  Scratch library;
  write(library / "package.json", "{\"name\": \"lib\"}\n");
  write(library / "tsconfig.json", "{}\n");
  write(library / "src/index.ts", "export * from './vanilla';\n");
  write(library / "src/vanilla.ts", "export const create = () => 1;\n");
  write(library / "tests/basic.test.ts", "import { create } from '../src/vanilla';\n");
  write(library / "rollup.config.js", "module.exports = {};\n");
  Scratch shipped;
  write(shipped / "package.json", "{\"name\": \"lib\"}\n");
  write(shipped / "index.js", "module.exports = require('./vanilla.js');\n");
  write(shipped / "vanilla.js", "module.exports = 1;\n");
  write(shipped / "index.d.ts", "export declare const create: () => number;\n");
  write(shipped / "esm/index.d.mts", "export declare const create: () => number;\n");
  for (const Scratch* tree : {&library, &shipped}) {
    const Outcome o = vorlix(tree->path(), cat({"report", ".", "--output.json.path", "/dev/null", "--output.html.path",
                                                "/dev/null"},
                                               kGit));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("left out"), std::string::npos) << o.err;
  }
}

// A Go file that is not UTF-8 fails the Go analysis, naming the file.
TEST(Pipeline, GoFileThatIsNoText) {
  Scratch tree;
  write(tree / "go.mod", "module m\n");
  write(tree / "a.go", "package a\n");
  write(tree / "b/b.go", "package b\n// \xff\n");
  Scratch cwd;
  const Outcome o = vorlix(cwd.path(), cat({"report", tree.path().string(), "--output.json.path", "-"}, kGit));
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("plugin 'go' failed"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("cannot read '" + (tree / "b/b.go").string() + "': stream did not contain valid UTF-8"),
            std::string::npos)
      << o.err;
}

// `report` at both levels on `tree` with `plugins`: each node's id with the
// named counts, " sloc=4 cloc=1", in the snapshot's order. A count of 0,
// which the snapshot leaves out, reads 0.
std::vector<std::pair<std::string, std::string>> line_counts_by_node(const Scratch& tree, const std::string& plugins,
                                                                     std::initializer_list<const char*> keys) {
  Scratch cwd;
  const Outcome o = vorlix(cwd.path(), cat({"report", tree.path().string(), "--plugins", plugins, "--config",
                                            "plugins.base.levels.functions=true", "--output.json.path", "-"},
                                           kGit));
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::pair<std::string, std::string>> counts;
  if (o.status != 0) return counts;
  const jsonio::Value snapshot = jsonio::Value::parse(o.out);
  for (const auto& [lang, language] : snapshot["languages"].items()) {
    for (const auto& [level, graph] : language["graphs"].items()) {
      for (const jsonio::Value& node : graph["nodes"]) {
        std::string shown;
        for (const char* key : keys) {
          shown += std::string(" ") + key + "=" + (node.contains(key) ? node[key].dump() : "0");
        }
        counts.emplace_back(node["id"].get<std::string>(), std::move(shown));
      }
    }
  }
  return counts;
}

// A file's last line counts whether or not a line break ends it, and so do
// the blank lines before it, in every language and at both levels.
TEST(Pipeline, BlankLinesOfFilesWithoutAFinalLineBreak) {
  Scratch tree;
  write(tree / "pyproject.toml", "");
  write(tree / "one.py", "x = 1");
  write(tree / "two.py", "a = 1\n\nb = 2");
  write(tree / "crlf.py", "a = 1\r\n\r\nb = 2");
  write(tree / "spaces.py", "a = 1\n\n   ");
  write(tree / "tail.py", "def f():\n\n    return 1");
  write(tree / "ended.py", "a = 1\n\n\nb = 2\n");
  write(tree / "two.c", "int a;\n\n\nint b;");
  write(tree / "f.c", "int f(void) {\n\n  return 1;\n}");
  std::vector<std::string> got;
  for (const auto& [id, counts] : line_counts_by_node(tree, "python,c", {"blank"})) got.push_back(id + counts);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "{target}/f.c blank=1",
                     "{target}/two.c blank=2",
                     "{target}/f.c#f@1 blank=1",
                     "{target}/crlf.py blank=1",
                     "{target}/ended.py blank=2",
                     "{target}/one.py blank=0",
                     "{target}/spaces.py blank=2",
                     "{target}/tail.py blank=1",
                     "{target}/two.py blank=1",
                     "{target}/tail.py#f@1 blank=1",
                 }));
}

// A row of white space alone is a blank line only outside every token: the
// empty rows of a string's or a template's text are no line of any kind,
// those of a docstring are comment lines, and a function without a blank
// line has none (not -1), at both levels.
TEST(Pipeline, EmptyRowsInsideAStringAreNoBlankLines) {
  Scratch tree;
  write(tree / "pyproject.toml", "");
  write(tree / "tsconfig.json", "{}\n");
  write(tree / "s.py", "s = \"\"\"\na\nb\n\"\"\"\n\nx = 1\n");
  write(tree / "f.py",
        "def f():\n"
        "    \"\"\"Doc.\n"
        "\n"
        "    \"\"\"\n"
        "    return \"\"\"\n"
        "\n"
        "\"\"\"\n");
  write(tree / "t.ts",
        "export function t(): string {\n"
        "  return `\n"
        "\n"
        "\n"
        "${1}\n"
        "\n"
        "`;\n"
        "}\n"
        "\n"
        "export const u = 1;\n");
  std::vector<std::string> got;
  for (const auto& [id, counts] : line_counts_by_node(tree, "python,ts", {"sloc", "cloc", "blank"})) {
    got.push_back(id + counts);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "{target}/f.py sloc=2 cloc=3 blank=0",
                     "{target}/s.py sloc=2 cloc=0 blank=1",
                     "{target}/f.py#f@1 sloc=2 cloc=3 blank=0",
                     "{target}/t.ts sloc=6 cloc=0 blank=1",
                     "{target}/t.ts#t@1 sloc=5 cloc=0 blank=0",
                 }));
}

// The C grammars end an #if or #elif line with a token of line feeds: the
// empty rows it runs over are blank lines all the same. The white row after
// a line continuation inside a template is inside the token: no blank line,
// and counted once. Both at the files and at the functions level.
TEST(Pipeline, BlankRowsAfterAConditionLineOrInsideAContinuedTemplate) {
  Scratch tree;
  write(tree / "tsconfig.json", "{}\n");
  const std::string condition = "#if X\n\n\n\nint x;\n#endif\n";
  const std::string conditions_in_f =
      "int f(void) {\n#if X\n\n\n  int x;\n#elif Y\n\n  int y;\n#endif\n  return 0;\n}\n";
  const std::string continued = "const s = `a\\\n   \n${b}`;\n";
  const std::string continued_in_f = "function f() {\n  return `a\\\n   \n${b}`;\n}\n";
  write(tree / "a.c", condition);
  write(tree / "f.c", conditions_in_f);
  write(tree / "a.cpp", condition);
  write(tree / "f.cpp", conditions_in_f);
  write(tree / "s.js", continued);
  write(tree / "f.js", continued_in_f);
  write(tree / "s.ts", continued);
  write(tree / "f.ts", continued_in_f);
  std::vector<std::string> got;
  for (const auto& [id, counts] : line_counts_by_node(tree, "c,cpp,js,ts", {"loc", "sloc", "blank"})) {
    got.push_back(id + counts);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "{target}/a.c loc=6 sloc=3 blank=3",
                     "{target}/f.c loc=11 sloc=8 blank=3",
                     "{target}/f.c#f@1 loc=0 sloc=8 blank=3",
                     "{target}/a.cpp loc=6 sloc=3 blank=3",
                     "{target}/f.cpp loc=11 sloc=8 blank=3",
                     "{target}/f.cpp#f@1 loc=0 sloc=8 blank=3",
                     "{target}/f.js loc=6 sloc=5 blank=0",
                     "{target}/s.js loc=4 sloc=3 blank=0",
                     "{target}/f.js#f@1 loc=0 sloc=5 blank=0",
                     "{target}/f.ts loc=6 sloc=5 blank=0",
                     "{target}/s.ts loc=4 sloc=3 blank=0",
                     "{target}/f.ts#f@1 loc=0 sloc=5 blank=0",
                 }));
}

// A row is one line, however many comments it holds: a docstring whose
// closing line carries a comment, a block comment followed by a line comment,
// and a block comment that ends on a row of code count each row once, at the
// files level and at the functions level.
TEST(Pipeline, ARowWithSeveralCommentsIsOneLine) {
  Scratch tree;
  write(tree / "pyproject.toml", "");
  write(tree / "doc.py",
        "def f():\n"
        "    \"\"\"Doc.\n"
        "\n"
        "    More.\n"
        "    \"\"\"  # noqa: E501\n"
        "    return 1\n");
  write(tree / "c.c",
        "/* a\n"
        "   b */ // c\n"
        "int f(void) {\n"
        "  int x = 1; /* d\n"
        "  e */ return x; // f\n"
        "}\n");
  std::vector<std::string> got;
  for (const auto& [id, counts] : line_counts_by_node(tree, "python,c", {"sloc", "cloc", "blank"})) {
    got.push_back(id + counts);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "{target}/c.c sloc=4 cloc=4 blank=0",
                     "{target}/c.c#f@3 sloc=4 cloc=2 blank=0",
                     "{target}/doc.py sloc=2 cloc=4 blank=0",
                     "{target}/doc.py#f@1 sloc=2 cloc=4 blank=0",
                 }));
}

// A token the parser inserts after a syntax error (the `;` of a macro call,
// the `)` of an `if`) has no text, and it lands where the comment before the
// next token ends: that comment's row stays a comment line. Each file counts
// as the same file with the token written, at both levels.
TEST(Pipeline, AnInsertedTokenStartsNoRow) {
  const struct {
    const char* name;
    const char* inserted;
    const char* written;
  } files[] = {
      {"macro.c", "MACRO(a, b)\n\n\n/* c\n   d */\nint x;\n", "MACRO(a, b);\n\n\n/* c\n   d */\nint x;\n"},
      {"f.c", "int f(int a) {\n  if (a\n  /* c */\n  {}\n  return a;\n}\n",
       "int f(int a) {\n  if (a\n  /* c */\n  ) {}\n  return a;\n}\n"},
      {"f.js", "function f(a) {\n  if (a\n  // c\n  {}\n}\n", "function f(a) {\n  if (a\n  // c\n  ) {}\n}\n"},
      // A name the C# grammar inserts inside an identifier that is not
      // marked missing itself.
      {"a.cs", "class A {\n  int x = a +\n  // c\n  ;\n}\n", "class A {\n  int x = a + b\n  // c\n  ;\n}\n"},
  };
  Scratch tree;
  for (const auto& f : files) {
    write(tree / "inserted" / f.name, f.inserted);
    write(tree / "written" / f.name, f.written);
  }
  std::map<std::string, std::string> inserted;
  std::map<std::string, std::string> written;
  for (const auto& [id, counts] : line_counts_by_node(tree, "c,js,csharp", {"sloc", "cloc", "blank", "lloc"})) {
    if (id.starts_with("{target}/inserted/")) {
      inserted[id.substr(18)] = counts;
    } else if (id.starts_with("{target}/written/")) {
      written[id.substr(17)] = counts;
    }
  }
  EXPECT_EQ(inserted.size(), 6U);  // four files, two functions
  EXPECT_EQ(inserted, written);
  EXPECT_EQ(inserted["macro.c"], " sloc=2 cloc=2 blank=2 lloc=2");
  EXPECT_EQ(inserted["a.cs"], " sloc=4 cloc=1 blank=0 lloc=2");
}

}  // namespace

// A Rust workspace through the fake cargo of the Rust plugin's tests: the
// graph when cargo answers; with a cold cache the advice, and nothing written.
TEST(Pipeline, RustWorkspaceWithFakeCargo) {
  const fs::path rust_fixtures = fs::path(VORLIX_SOURCE_DIR) / "plugins/languages/rust/tests/fixtures";
  Scratch tree;
  fs::copy(rust_fixtures / "workspace", tree.path(), fs::copy_options::recursive);
  // The fake answer resolves `rand` from the registry for the app: the copy's
  // manifest names it, as the one cargo read would.
  std::ofstream(tree / "app/Cargo.toml", std::ios::app) << "rand = \"0.8\"\n";
  Scratch cwd;
  const auto run = [&](bool cold) {
    return e2e::vorlix(cwd.path(),
                       cat({"report", tree.path().string(), "--plugins", "rust", "--output.json.path",
                            (cwd / "out.json").string()},
                           kGit),
                       {{"TZ", "UTC0"},
                        {"CARGO", (rust_fixtures / "bin/cargo").string()},
                        {"FAKE_LOG", (cwd / "cargo.log").string()},
                        {"FAKE_METADATA", (rust_fixtures / "metadata.json").string()},
                        {"FAKE_COLD", cold ? std::optional<std::string>("1") : std::nullopt}});
  };

  const Outcome cold = run(true);
  EXPECT_EQ(cold.status, 1) << cold.err;
  EXPECT_NE(cold.err.find("cargo metadata (offline) failed for " + (tree / "Cargo.toml").string()), std::string::npos)
      << cold.err;
  EXPECT_FALSE(fs::exists(cwd / "out.json"));

  const Outcome warm = run(false);
  ASSERT_EQ(warm.status, 0) << warm.err;
  const jsonio::Value snapshot = jsonio::Value::parse(read(cwd / "out.json"));
  const jsonio::Value& files = snapshot["languages"]["rust"]["graphs"]["files"];
  EXPECT_EQ(files["nodes"].size(), 9u);  // eight files and rand
  EXPECT_EQ(files["edges"].size(), 14u);
}

namespace {

// A project metric that gives no value is said once, however many
// languages evaluate it, with the languages it gave none in where the run
// analyses more than one; in a run of one language, as it always was.
TEST(Pipeline, AMetricThatGaveNoValueIsSaidOnceWithItsLanguages) {
  Scratch tree;
  write(tree / "go.mod", "module example.com/m\n\ngo 1.21\n");
  write(tree / "main.go", "package main\n\nfunc main() {}\n");
  write(tree / "README.md", "# Readme\n\n[main](main.go)\n");
  write(tree / "vorlix.toml",
        "version = \"5.0\"\n\n[plugins.base.metrics.nov]\nformula_cel = \"no_such + 1.0\"\n\n"
        "[plugins.go.metrics.gone]\nformula_cel = \"nothing * 2.0\"\n\n"
        "[plugins.base.metrics.lines]\nformula_cel = \"loc * 1.0\"\n");
  const std::string tail =
      " — check its formula (a misspelled input key?) or whether it is always at its no-signal value";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  } runs[] = {
      {{"check", "."},
       {"⚠ metric `gone` produced no value on any node of go" + tail,
        "⚠ metric `nov` produced no value on any node of go and md" + tail}},
      {{"report", ".", "--output.json.path", "-", "--output.html.path", "/dev/null"},
       {"⚠ metric `gone` produced no value on any node of go" + tail,
        "⚠ metric `nov` produced no value on any node of go and md" + tail}},
      {{"check", ".", "--plugins", "md"}, {"⚠ metric `nov` produced no value on any node" + tail}},
  };
  for (const auto& run : runs) {
    const Outcome outcome = vorlix(tree.path(), cat(run.args, kGit));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(e2e::warning_lines(outcome.err), run.warnings) << run.args.size() << "\n" << outcome.err;
  }
}

}  // namespace
