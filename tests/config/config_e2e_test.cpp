// Runs the vorlix binary from chosen working directories and reads back the
// full-configuration dump it writes.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/toml/document.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::read;

const fs::path kFixtures = fs::path(VORLIX_SOURCE_DIR) / "tests/config/fixtures";

class ConfigE2e : public ::testing::Test {
 protected:
  // Runs `vorlix args…` in `cwd`, in the environment of the tests, under
  // `limits_` when set.
  Outcome vorlix(const fs::path& cwd, const std::vector<std::string>& args) {
    if (limits_.empty()) return e2e::vorlix(cwd, args, {});
    return e2e::vorlix_after(limits_, cwd, args, {});
  }

  // Exports from `cwd` for the input `input`, with more arguments after.
  Outcome dump(const fs::path& cwd, const fs::path& input, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"report", input.string(), "--export-full-config", out().string()};
    args.insert(args.end(), more.begin(), more.end());
    return vorlix(cwd, args);
  }

  fs::path out() const { return scratch_ / "full.toml"; }

  toml::table project_table() {
    auto document = tomlio::parse(read(out()));
    EXPECT_TRUE(document.ok()) << (document.ok() ? "" : document.error().message());
    if (!document.ok()) return {};
    const toml::table* project = document->get_as<toml::table>("project");
    EXPECT_TRUE(project);
    return project ? *project : toml::table{};
  }

  // The header's account of the project table: the files layered over the
  // built-in defaults, or the defaults alone.
  std::string provenance() {
    const std::string text = read(out());
    const std::string marker = "# [project]             = ";
    if (!text.starts_with("# vorlix — full effective configuration (diagnostic dump).\n" + marker)) {
      return "(no header)";
    }
    const auto start = text.find(marker) + marker.size();
    std::string line = text.substr(start, text.find('\n', start) - start);
    const std::string layered = "built-in defaults ⊕ ";
    return line.starts_with(layered) ? line.substr(layered.size()) : "(alone) " + line;
  }

  e2e::Scratch dir_;
  const fs::path scratch_ = dir_.path();
  std::string limits_;  // a shell prefix that bounds the run (e2e::vorlix_after)
};

TEST_F(ConfigE2e, NoConfigurationAnywhere) {
  const Outcome run = dump(scratch_, kFixtures / "empty", {"--output.mode", "verbose"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(provenance(), "(alone) built-in defaults (no project config file found)");
  EXPECT_NE(run.err.find("config: built-in defaults (no config file found)\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("✓ wrote full config ("), std::string::npos) << run.err;
  const toml::table project = project_table();
  EXPECT_EQ(project["output"]["scorecard"]["path"].value<std::string>(), "stdout");
  EXPECT_EQ(project["plugins"]["md"]["rules"]["cycles"]["chain"].value<bool>(), false);
  EXPECT_TRUE(project["plugins"]["base"]["rules"]["thresholds"]["file"].is_table());
}

TEST_F(ConfigE2e, TheCurrentDirectoryFileWins) {
  const fs::path cwd = kFixtures / "two_files" / "cwd";
  const fs::path project = kFixtures / "two_files" / "project";
  ASSERT_EQ(dump(cwd, project).status, 0);
  EXPECT_EQ(provenance(), fs::canonical(cwd / "vorlix.toml").string());
  EXPECT_EQ(project_table()["output"]["json"]["path"].value<std::string>(), "from-cwd.json");

  const Outcome run = dump(scratch_, project);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(provenance(), fs::canonical(project / "vorlix.toml").string());
  const toml::table table = project_table();
  EXPECT_EQ(table["output"]["json"]["path"].value<std::string>(), "from-project.json");
  EXPECT_EQ(table["output"]["json"]["enabled"].value<bool>(), true);  // inherited
  EXPECT_EQ(table["plugins"]["base"]["rules"]["thresholds"]["file"]["sloc"].value<std::string>(), "1.5K");
}

TEST_F(ConfigE2e, ManifestMetadataTable) {
  const fs::path manifest = kFixtures / "manifest";
  const Outcome run = dump(scratch_, manifest);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(provenance(), fs::canonical(manifest / "Cargo.toml").string() + "#metadata.vorlix");
  EXPECT_EQ(project_table()["plugins"]["base"]["rules"]["cycles"]["chain"].value<std::int64_t>(), 3);
}

TEST_F(ConfigE2e, ExplicitFilesInCommandLineOrderAndOverrides) {
  const fs::path layers = kFixtures / "layers";
  const Outcome run = dump(kFixtures / "two_files" / "cwd", kFixtures / "two_files" / "project",
                       {"--config", (layers / "a.toml").string(), "--config", "output.json.path=inline.json",
                        "--config", (layers / "b.toml").string(), "--ignore", "gen/**"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(provenance(), (layers / "a.toml").string() + " ⊕ " + (layers / "b.toml").string());
  const toml::table table = project_table();
  EXPECT_EQ(table["output"]["json"]["path"].value<std::string>(), "b.json");
  EXPECT_EQ(table["output"]["json"]["enabled"].value<bool>(), false);
  EXPECT_EQ(table["output"]["html"]["path"].value<std::string>(), "a.html");
  EXPECT_EQ(table["plugins"]["base"]["ignore"]["paths"].as_array()->size(), 0u);
}

TEST_F(ConfigE2e, BadConfigurationEndsWithOneErrorLine) {
  struct Row {
    const char* file;
    std::vector<std::string> more;
    std::string message;  // after "error: configuration error: "; "{}" is the file's path
  };
  const std::vector<Row> rows = {
      {"old_version.toml", {},
       "config {} declares schema `version = \"4.9\"`, but this vorlix expects \"5.0\" — migrate the config to the "
       "new schema."},
      {"no_version.toml", {},
       "config {} is missing the required `version`. Add `version = \"5.0\"` (the config-schema version this vorlix "
       "supports)."},
      {"unknown_key.toml", {},
       "applying project config over the built-in defaults: unknown field `colour`, expected `path` or "
       "`enabled`\nin `output.json`"},
      {"unknown_metric.toml", {},
       "unknown threshold metric \"slocc\" under [plugins.base]; expected a per-file metric (e.g. sloc, loc, "
       "cyclomatic, cognitive, hk, fan_in, fan_out, mi, volume, bugs) or a custom [plugins.base.metrics.slocc]"},
      {"two_spellings.toml", {},
       "building the effective config for language \"rust\": duplicate field `tests`\nin `ignore`"},
      {"bad_limit.toml", {}, "parsing {}: "},
      {"bad_header.toml", {}, "parsing {}: "},
      {"bad_array.toml", {}, "parsing {}: "},
      {"old_version.toml", {"--config", "output.html.enabled=maybe"}, "expected on|off, got \"maybe\""},
      {"missing.toml", {}, "reading {}: No such file or directory"},
      {"bad_schema.toml", {},
       "building the plugin table for language \"python\": [edge_kinds] shape: invalid type: integer `1`, "
       "expected struct EdgeKindSpec\nin `edge_kinds.uses`"},
  };
  for (const Row& row : rows) {
    const std::string file = (kFixtures / "errors" / row.file).string();
    std::vector<std::string> more = {"--config", file};
    more.insert(more.end(), row.more.begin(), row.more.end());
    const Outcome run = dump(scratch_, kFixtures / "empty", more);
    EXPECT_EQ(run.status, 1) << row.file;
    std::string expected = "error: configuration error: " + row.message;
    if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, file);
    const auto at = run.err.find("] error: ");
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(at + 2, expected.size()), expected) << run.err;
    EXPECT_EQ(run.err.find("✓"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out())) << row.file;
  }
}

// A project's vorlix.toml or Cargo.toml may be any entry a repository can
// hold. A vorlix.toml that is no regular file, or is larger than any real
// one, fails the run at once with a configuration error naming it: status 1,
// not a run that eats memory until it aborts (134) or waits on a FIFO
// forever (124 from `timeout`). Such a Cargo.toml is passed over at once
// with a warning.
TEST_F(ConfigE2e, AConfigurationFileThatIsNoRegularFileFailsFast) {
  limits_ = "ulimit -v 2000000; exec timeout 20 ";
  struct Row {
    const char* name;
    const char* kind;  // "fifo", "zero" (a link to /dev/zero), "large"
    const char* cause;
  };
  const Row rows[] = {
      {"vorlix.toml", "fifo", "a named pipe, not a regular file"},
      {"vorlix.toml", "zero", "a character device, not a regular file"},
      {"vorlix.toml", "large", "larger than 16777216 bytes"},
      {"Cargo.toml", "fifo", "a named pipe, not a regular file"},
      {"Cargo.toml", "zero", "a character device, not a regular file"},
  };
  int n = 0;
  for (const Row& row : rows) {
    const fs::path project = scratch_ / ("p" + std::to_string(n++));
    fs::create_directories(project);
    const fs::path file = project / row.name;
    const std::string kind = row.kind;
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else if (kind == "zero") {
      fs::create_symlink("/dev/zero", file);
    } else {
      std::ofstream(file) << "version = \"5.0\"\n";
      fs::resize_file(file, (16u << 20) + 1);  // sparse
    }
    const Outcome run = dump(scratch_, project);
    // A manifest that cannot be read is passed over with a warning; a link
    // out of the tree is refused without a look at where it leads.
    const bool manifest = std::string_view(row.name) == "Cargo.toml";
    EXPECT_EQ(run.status, manifest ? 0 : 1) << row.name << " " << kind << "\n" << run.err;
    const std::string expected =
        std::string(manifest ? "⚠ " : "error: configuration error: ") +
        (kind == "zero" ? file.string() + " leads outside the analysed tree or to a file the system makes"
                        : "reading " + file.string() + ": " + row.cause + (manifest ? "; going on" : "\n"));
    EXPECT_NE(run.err.find(expected), std::string::npos) << row.name << " " << kind << "\n" << run.err;
    EXPECT_EQ(fs::exists(out()), manifest);
    fs::remove(out());
  }
}

// `count` parts "a" joined by ".", after `head`.
std::string deep_key(std::string head, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) head += ".a";
  return head;
}

// A key of tens of thousands of parts, in any TOML text the program reads or
// in a --config override, once overflowed the stack (status 139). It is
// refused while the configuration loads, naming the file and the line (a
// manifest's with a warning, and the run goes on without it); `docs`, which
// goes on without a configuration it cannot load, runs.
TEST_F(ConfigE2e, DeepKeysAreRefusedNamingTheFileAndLine) {
  limits_ = "ulimit -v 2000000; exec timeout 20 ";
  const std::string deep = deep_key("x", 35'000);
  const std::string refused = "key nested more than 256 levels deep at ";
  struct Row {
    const char* name;
    const char* file;      // where the deep text goes: "project", "cwd" or "given"
    std::string text;
    std::string place;     // in the message; "" for a --config override
  };
  const Row rows[] = {
      {"header in the project", "project", "version = \"5.0\"\n\n[" + deep + "]\n", "line 3, column 1"},
      {"array of tables in the current directory", "cwd", "version = \"5.0\"\n[[" + deep + "]]\n",
       "line 2, column 1"},
      {"dotted key in a --config file", "given", "version = \"5.0\"\n" + deep + " = 1\n", "line 2, column 1"},
      {"manifest metadata", "manifest", "[package]\nname = \"p\"\n[package.metadata." + deep + "]\n",
       "line 3, column 1"},
      {"--config override", "override", deep_key("rules", 65'000) + "=1", ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    const fs::path cwd = scratch_ / ("cwd" + std::to_string(n));
    const fs::path project = scratch_ / ("project" + std::to_string(n++));
    e2e::write(project / "a.py", "import os\n");
    fs::create_directories(cwd);
    const std::string where = row.file;
    fs::path file;
    std::vector<std::string> more;
    if (where == "project") file = project / "vorlix.toml";
    if (where == "cwd") file = cwd / "vorlix.toml";
    if (where == "given") file = scratch_ / "given.toml";
    if (where == "manifest") file = project / "Cargo.toml";
    if (where == "given") more = {"--config", file.string()};
    if (where == "override") more = {"--config", row.text};
    if (!file.empty()) e2e::write(file, row.text);

    // A manifest cargo would refuse too is passed over with a warning, and
    // the Python files are analysed (the Rust analysis fails where cargo
    // does).
    const bool passed_over = where == "manifest";
    const std::string expected =
        row.place.empty() ? "error: configuration error: --config key nested more than 256 levels deep: rules.a.a"
        : passed_over     ? "⚠ parsing " + file.string() + ": " + refused + row.place +
                            "; going on without its [workspace.metadata.vorlix] and [package.metadata.vorlix] tables\n"
                          : "error: configuration error: parsing " + file.string() + ": " + refused + row.place + "\n";
    std::vector<std::vector<std::string>> commands = {
        e2e::cat({"check", project.string()}, e2e::kGitFacts),
        e2e::cat({"report", project.string(), "--output.json.path", (scratch_ / "out.json").string()}, e2e::kGitFacts),
        {"report", project.string(), "--export-full-config", out().string()}};
    for (auto& args : commands) {
      args.insert(args.end(), more.begin(), more.end());
      if (passed_over) args = e2e::cat(args, {"--plugins", "python"});
      const Outcome run = vorlix(cwd, args);
      EXPECT_EQ(run.status, passed_over ? 0 : 1) << row.name << " " << args[0] << "\n" << run.err.substr(0, 300);
      EXPECT_NE(run.err.find(expected), std::string::npos) << row.name << " " << args[0] << "\n"
                                                           << run.err.substr(0, 300);
    }
    EXPECT_EQ(fs::exists(scratch_ / "out.json"), passed_over) << row.name;
    EXPECT_EQ(fs::exists(out()), passed_over) << row.name;
    fs::remove(scratch_ / "out.json");
    fs::remove(out());

    std::vector<std::string> docs = {"docs"};
    docs.insert(docs.end(), more.begin(), more.end());
    const Outcome listing = vorlix(where == "project" || where == "manifest" ? project : cwd, docs);
    EXPECT_EQ(listing.status, 0) << row.name << "\n" << listing.err.substr(0, 300);
    EXPECT_NE(listing.out.find("python"), std::string::npos) << row.name;
  }
}

// A one-line string that runs into its line's end is refused on that line,
// in the TOML reader's own words, whatever the next line holds: a quoted
// key there opens a string of its own, non-ASCII text and all. A manifest
// is passed over with a warning that says the same.
TEST_F(ConfigE2e, AStringThatDoesNotEndIsRefusedOnItsLine) {
  const std::string open_string = "x = \"open\n\"\xC2\xA1\" = 1\n";
  const std::string reason =
      "Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly prohibited "
      "at line 3, column 10";
  const fs::path project = scratch_ / "project";
  e2e::write(project / "a.py", "import os\n");
  for (const bool manifest : {false, true}) {
    const fs::path file = project / (manifest ? "Cargo.toml" : "vorlix.toml");
    e2e::write(file, (manifest ? "[package]\nname = \"p\"\n" : "version = \"5.0\"\n[plugins.python]\n") + open_string);
    const Outcome run = vorlix(project, e2e::cat({"check", ".", "--plugins", "python"}, e2e::kGitFacts));
    const std::string expected =
        manifest ? "⚠ parsing " + file.string() + ": " + reason + "; going on without its"
                 : "error: configuration error: parsing " + file.string() + ": " + reason + "\n";
    EXPECT_EQ(run.status, manifest ? 0 : 1) << run.err;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    fs::remove(file);
  }
}

// An ignore glob that does not compile is refused once the configuration is
// built, before any file is walked (the tree's oversized file would be
// reported by the walk), whichever of --ignore, --config or vorlix.toml
// (base or language table) it came from. A long pattern is shown cut, on a
// character boundary.
TEST_F(ConfigE2e, InvalidIgnoreGlobsAreRefusedBeforeTheWalk) {
  limits_ = "ulimit -v 2000000; exec timeout 60 ";
  std::string long_glob;
  for (int i = 0; i < 2'100; ++i) long_glob += "\xC3\xA9";  // é, 4,200 bytes
  long_glob += "[";
  std::string shown_long;
  for (int i = 0; i < 39; ++i) shown_long += "\xC3\xA9";  // 78 of the 79 bytes kept: whole characters only
  shown_long += "…";
  struct Row {
    const char* name;
    std::string file;               // the project's vorlix.toml after `version`; "" for none
    std::vector<std::string> more;  // after the input
    std::string message;            // after "error: configuration error: "
  };
  const Row rows[] = {
      {"--ignore", "", {"--ignore", "gen/**", "--ignore", "src/{a,b"},
       "ignore.paths under [plugins.base]: invalid glob: src/{a,b: unclosed '{' at offset 4"},
      {"--config", "", {"--config", "ignore.paths=ok/**,[x"},
       "ignore.paths under [plugins.base]: invalid glob: [x: unclosed character class '[' at offset 0"},
      {"base table", "[plugins.base.ignore]\npaths = [\"[z-a]\"]\n", {},
       "ignore.paths under [plugins.base]: invalid glob: [z-a]: invalid character range 'z-a' at offset 1"},
      {"language table", "[plugins.python.ignore]\npaths = [\"x\\\\\"]\n", {},
       "ignore.paths under [plugins.python]: invalid glob: x\\: dangling escape '\\' at the end of the pattern"},
      {"a long pattern", "", {"--ignore", long_glob},
       "ignore.paths under [plugins.base]: invalid glob: " + shown_long + ": unclosed character class '[' at offset "
       "4200"},
  };
  int n = 0;
  for (const Row& row : rows) {
    const fs::path project = scratch_ / ("p" + std::to_string(n++));
    e2e::write(project / "a.py", "import os\n");
    e2e::write(project / "huge.py", "");
    fs::resize_file(project / "huge.py", 20'000'000'000);  // sparse
    if (!row.file.empty()) e2e::write(project / "vorlix.toml", "version = \"5.0\"\n" + row.file);
    for (const char* command : {"check", "report"}) {
      std::vector<std::string> args =
          e2e::cat({command, project.string(), "--output.json.path", (scratch_ / "out.json").string()}, e2e::kGitFacts);
      if (std::string_view(command) == "check") args = e2e::cat({command, project.string()}, e2e::kGitFacts);
      args.insert(args.end(), row.more.begin(), row.more.end());
      const Outcome run = vorlix(project, args);
      EXPECT_EQ(run.status, 1) << row.name << " " << command << "\n" << run.err;
      EXPECT_NE(run.err.find("] error: configuration error: " + row.message + "\n"), std::string::npos)
          << row.name << " " << command << "\n" << run.err;
      EXPECT_EQ(run.err.find("left out huge.py"), std::string::npos) << row.name << " " << command << "\n" << run.err;
      EXPECT_LT(run.err.size(), 400u) << row.name;
      EXPECT_FALSE(fs::exists(scratch_ / "out.json")) << row.name;
    }
  }
}


// Settings under a name that is no language are read by none, so the gate
// they were meant to set is off: each is warned of, in every output mode,
// naming where it was written and the closest language, or all of them
// when none is close. `base`, `enabled` and aliases are no mistakes; the
// verdict stays what the settings in force give.
TEST_F(ConfigE2e, AMisspeltLanguageIsWarnedOf) {
  const fs::path project = scratch_ / "project";
  e2e::write(project / "pyproject.toml", "[project]\nname = \"x\"\n");
  e2e::write(project / "a.py", "def f(x):\n    return x\n");
  e2e::write(project / "vorlix.toml",
             "version = \"5.0\"\n[plugins]\nenabled = [\"python\"]\n[plugins.base.rules.cycles]\nmutual = true\n"
             "[plugins.py.rules.thresholds.file]\nloc = 100\n[plugins.pyton.rules.thresholds.file]\nsloc = 1\n");
  e2e::write(scratch_ / "other.toml", "version = \"5.0\"\n[plugins.cobol]\nextensions = [\"cob\"]\n");
  const std::string file = "⚠ [plugins.pyton] in " + (project / "vorlix.toml").string() +
                           ": no language is named 'pyton', so no language reads it; did you mean 'python'?\n";
  const std::string typed = "⚠ --config plugins.pyton.rules.thresholds.file.sloc: no language is named 'pyton', so "
                            "no language reads it; did you mean 'python'?\n";
  const std::string listed = "⚠ [plugins.cobol] in " + (scratch_ / "other.toml").string() +
                             ": no language is named 'cobol', so no language reads it; the languages are c, cpp (c++, "
                             "cxx), csharp (cs, c#), go (golang), js (javascript), md (markdown), python (py), rust "
                             "(rs), ts (typescript), and 'base' sets every one\n";
  const struct {
    std::vector<std::string> more;
    std::vector<std::string> warnings;
  } rows[] = {
      {{}, {file}},
      {{"--config", "plugins.pyton.rules.thresholds.file.sloc=1", "--config", "plugins.pyton.rules.cycles.mutual=on"},
       {file, typed}},
      {{"--config", (scratch_ / "other.toml").string(), "--config", "plugins.python.rules.thresholds.file.sloc=100"},
       {listed}},
  };
  for (const auto& row : rows) {
    for (const char* mode : {"quiet", "summary"}) {
      const Outcome run =
          vorlix(project, e2e::cat(e2e::cat({"--output.mode", mode, "check", "."}, e2e::kGitFacts), row.more));
      const std::string line = std::string(mode) + (row.more.empty() ? "" : " " + row.more.front());
      EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
      std::size_t at = 0;
      for (const std::string& warning : row.warnings) {
        const std::size_t found = run.err.find("] " + warning, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << warning << "\n" << run.err;
        at = found == std::string::npos ? at : found;
      }
      std::size_t warned = 0;
      for (std::size_t w = run.err.find("] ⚠ "); w != std::string::npos; w = run.err.find("] ⚠ ", w + 1)) ++warned;
      EXPECT_EQ(warned, row.warnings.size()) << line << "\n" << run.err;
    }
  }
  // The name written right gates, the misspelt table still told.
  const Outcome gated = vorlix(
      project, e2e::cat({"check", ".", "--config", "plugins.python.rules.thresholds.file.sloc=1"}, e2e::kGitFacts));
  EXPECT_EQ(gated.status, 1) << gated.err;
  EXPECT_NE(gated.err.find("] " + file), std::string::npos) << gated.err;
}

// Every text that tells a user how to choose the languages names the table
// form `[plugins] enabled = [...]`, which a file accepts beside the
// `[plugins.base]` and `[plugins.<lang>]` tables (a top-level `plugins`
// list there is no TOML), and no `[languages.<lang>]` table, which a file
// refuses. Following the advice of the notice works.
TEST_F(ConfigE2e, AdviceOnLanguagesNamesKeysAFileAccepts) {
  const fs::path empty = scratch_ / "empty";
  const fs::path configured = scratch_ / "configured";
  const fs::path clash = scratch_ / "clash";
  fs::create_directories(empty);
  e2e::write(configured / "vorlix.toml", "version = \"5.0\"\n[plugins.base.levels]\nfunctions = true\n");
  e2e::write(configured / "a.py", "def f():\n    return 1\n");
  e2e::write(clash / "vorlix.toml", "version = \"5.0\"\n[plugins.ts]\nextensions = [\"js\", \"ts\"]\n");
  e2e::write(clash / "old.toml", "version = \"5.0\"\nplugin = \"python\"\n");
  const std::string enabled = "[plugins] enabled = [";
  const struct {
    fs::path cwd;
    std::vector<std::string> args;
    bool on_stdout;
    std::string text;
  } cases[] = {
      {empty, {"check", "--help"}, true, "Overrides both `" + enabled + "...]` in the config file"},
      {empty, {"report", "--help"}, true, "Overrides both `" + enabled + "...]` in the config file"},
      {empty, e2e::cat({"check", "."}, e2e::kGitFacts), false,
       "create a `vorlix.toml` at the project root with:\n\tversion = \"5.0\"\n\t[plugins]\n\tenabled = "
       "[\"<name>\"]\n"},
      {configured, e2e::cat({"check", "."}, e2e::kGitFacts), false, "add `" + enabled + "\"<name>\"]` to "},
      {clash, e2e::cat({"check", ".", "--plugins", "js,ts"}, e2e::kGitFacts), false,
       "Fix: adjust `extensions` in `[plugins.<lang>]` or restrict `" + enabled + "\"...\"]`.\n"},
      {clash, e2e::cat({"check", ".", "--config", "old.toml"}, e2e::kGitFacts), false,
       "use `" + enabled + "\"x\"]` instead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cwd.filename().string() + " " + c.args[0] + " " + c.args[1]);
    const Outcome run = vorlix(c.cwd, c.args);
    std::string text = c.on_stdout ? run.out : run.err;
    if (c.on_stdout) {  // the help page wraps its lines: one blank for each run of white space
      std::string joined;
      for (const char ch : text) {
        const bool space = ch == ' ' || ch == '\n';
        if (!space || joined.empty() || joined.back() != ' ') joined += space ? ' ' : ch;
      }
      text = std::move(joined);
    }
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(text.find("plugins = ["), std::string::npos) << text;
    EXPECT_EQ(text.find("[languages."), std::string::npos) << text;
  }

  // The Python files of `configured` are found by no marker; the notice's
  // advice, added to its file, makes the run analyse them.
  e2e::write(configured / "vorlix.toml",
             "version = \"5.0\"\n[plugins]\nenabled = [\"python\"]\n[plugins.base.levels]\nfunctions = true\n");
  const Outcome pinned = vorlix(configured, e2e::cat({"check", "."}, e2e::kGitFacts));
  EXPECT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_EQ(pinned.out, "\u2713 vorlix check: no violations in configured (python plugin).\n");
}

// The dump's header says where a project overrides a language's keys, and
// which keys: what it lists is read from the project's table, what it
// leaves out is not (a C skip_dirs prunes, a Python one does not).
TEST_F(ConfigE2e, TheDumpSaysWhichKeysOfALanguageAProjectOverrides) {
  const fs::path project = scratch_ / "project";
  e2e::write(project / "a.py", "x = 1\n");
  e2e::write(project / "gen/b.py", "y = 1\n");
  e2e::write(project / "a.c", "int a;\n");
  e2e::write(project / "gen/b.c", "int b;\n");
  e2e::write(project / "vorlix.toml",
             "version = \"5.0\"\n[plugins.c]\nskip_dirs = [\"gen\"]\n[plugins.python]\nskip_dirs = [\"gen\"]\n");
  ASSERT_EQ(dump(project, ".").status, 0);
  const std::string text = read(out());
  EXPECT_NE(text.find("\n#                         A project overrides its keys under [plugins.<lang>] ([plugins.base] "
                      "for\n"),
            std::string::npos)
      << text.substr(0, 2000);
  EXPECT_NE(text.find("\n#                           c, cpp             extensions, skip_dirs, "), std::string::npos);
  EXPECT_EQ(text.find("[languages.<lang>])"), std::string::npos);

  const Outcome run = vorlix(project, e2e::cat({"report", ".", "--plugins", "c,python", "--output.json.path", "-"},
                                               e2e::kGitFacts));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("{target}/gen/b.c"), std::string::npos);
  EXPECT_NE(run.out.find("{target}/gen/b.py"), std::string::npos);
}

}  // namespace
