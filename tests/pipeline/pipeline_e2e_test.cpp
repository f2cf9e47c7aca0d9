// `vorlix report` run as a user runs it, on small Python projects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = PIPELINE_FIXTURES;
const fs::path kExpected = PIPELINE_EXPECTED;
const std::vector<std::string> kGit = {"--git.branch", "main", "--git.commit", "0123456789ab", "--git.dirty-files", "0"};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A scratch directory per test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    path_ = fs::temp_directory_path() /
            ("vorlix-pipeline-e2e-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(count_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
    path_ = fs::canonical(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view rel) const { return path_ / rel; }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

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
  process::Command command{VORLIX_BINARY, std::move(args), cwd, {{"TZ", "UTC0"}}};
  auto r = process::run(command);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  if (!r.ok()) return {};
  return {r->status.signaled ? -1 : r->status.code, r->out, r->err};
}

std::vector<std::string> cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the expectations hold of a snapshot (see README.md), with the
// fixture's absolute path written "<fixture>".
jsonio::Value expectation(const jsonio::Value& snapshot, const fs::path& fixture) {
  using jsonio::Value;
  Value out = Value::object();
  for (const char* key : {"plugins", "git", "roots", "config_file", "schema_version"}) {
    if (snapshot.contains(key)) out[key] = snapshot[key];
  }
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
// directory, named from its time and commit; reading it back writes it again
// unchanged.
TEST(Pipeline, DefaultArtifactAndReadingItBack) {
  Scratch cwd;
  const Outcome o = vorlix(cwd.path(), cat({"report", (kFixtures / "flat").string()}, kGit));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  std::vector<std::string> files = files_in(cwd.path());
  ASSERT_EQ(files.size(), 2u) << o.err;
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
  EXPECT_EQ(files_in(elsewhere.path()), std::vector<std::string>{files[0].substr(0, files[0].size() - 5) + ".html"});
}

// The report page carries the snapshot: `check` on the page finds what it
// finds on the directory, in the same words.
TEST(Pipeline, CheckReadsTheReportPage) {
  Scratch cwd;
  const fs::path dir = kFixtures / "flat";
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

}  // namespace
