// How the project configuration is read, through the real binary: inline
// values written as TOML, keys a language table is not read for, the
// analysed tree's configuration files behind links, manifests in the TOML
// that cargo reads, and the bound of what a file may hold.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;

class ConfigReading : public ::testing::Test {
 protected:
  // `report` of `tree` from `cwd`, the snapshot written to `snapshot()`.
  Outcome report(const fs::path& cwd, const fs::path& tree, const std::vector<std::string>& more) {
    fs::remove(snapshot());
    return e2e::vorlix(cwd, e2e::cat(e2e::cat({"report", tree.string(), "--output.json.path", snapshot().string(),
                                               "--output.html.path", "/dev/null"},
                                              e2e::kGitFacts),
                                     more));
  }
  fs::path snapshot() const { return scratch_ / "snapshot.json"; }

  // `report` as `report` runs it, from the scratch folder, after the shell
  // `limits`.
  Outcome report_after(const std::string& limits, const fs::path& tree, const std::vector<std::string>& more) {
    fs::remove(snapshot());
    return e2e::vorlix_after(limits, scratch_,
                             e2e::cat(e2e::cat({"report", tree.string(), "--output.json.path", snapshot().string(),
                                                "--output.html.path", "/dev/null"},
                                               e2e::kGitFacts),
                                      more),
                             {});
  }

  // The file ids of `lang` in the snapshot, and its levels.
  std::set<std::string> files_of(const std::string& lang, std::set<std::string>* levels = nullptr) {
    std::set<std::string> ids;
    const std::string text = e2e::read(snapshot());
    if (text.empty()) return ids;
    const jsonio::Value doc = jsonio::Value::parse(text);
    if (!doc.contains("languages") || !doc["languages"].contains(lang)) return ids;
    const jsonio::Value& language = doc["languages"][lang];
    for (const auto& node : language["graphs"]["files"]["nodes"]) ids.insert(node["id"].get<std::string>());
    if (levels) {
      for (const auto& [level, graph] : language["graphs"].items()) levels->insert(level);
    }
    return ids;
  }

  e2e::Scratch dir_;
  const fs::path scratch_ = dir_.path();
};

// `--config plugins.cpp.extensions=…` as a user types it from the guide's
// TOML gives the list written; a single word is a list of one; a value that
// is no list where a list is expected, or no TOML where TOML is written,
// is refused naming the key.
TEST_F(ConfigReading, InlineTomlValuesGiveTheListsWritten) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.cpp", "#include \"a.h\"\nint f(int x) { return x; }\n");
  e2e::write(tree / "a.h", "int f(int);\n");
  e2e::write(tree / "b.hpp", "int g();\n");
  const std::set<std::string> cpp_h = {"{target}/a.cpp", "{target}/a.h"};
  const struct {
    const char* value;
    std::set<std::string> files;
  } rows[] = {
      {R"(["cpp","h"])", cpp_h},
      {"['cpp', 'h']", cpp_h},
      {"[\n  \"cpp\",\n  \"h\",\n]", cpp_h},
      {"cpp,h", cpp_h},
      {"cpp", {"{target}/a.cpp"}},
      {R"("hpp")", {"{target}/b.hpp"}},
      {R"({ add = ["hpp"], remove = ["h", "cc"] })", {"{target}/a.cpp", "{target}/b.hpp"}},
  };
  for (const auto& row : rows) {
    const Outcome run = report(tree, ".", {"--plugins", "cpp", "--config", std::string("plugins.cpp.extensions=") + row.value});
    EXPECT_EQ(run.status, 0) << row.value << "\n" << run.err;
    EXPECT_EQ(run.err.find("⚠"), std::string::npos) << row.value << "\n" << run.err;
    EXPECT_EQ(files_of("cpp"), row.files) << row.value;
  }
  // The same in the ignore globs every language reads.
  const Outcome ignored = report(tree, ".", {"--plugins", "cpp", "--config", R"(ignore.paths=["a.*"])"});
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_EQ(files_of("cpp"), std::set<std::string>{"{target}/b.hpp"});

  const struct {
    const char* override;
    const char* error;  // after "error: configuration error: "
  } refused[] = {
      {"plugins.cpp.extensions=true",
       "--config plugins.cpp.extensions takes a list (plugins.cpp.extensions=a,b or "
       "plugins.cpp.extensions=[\"a\", \"b\"]), not a boolean\n"},
      {"plugins.c++.extensions=1", "--config plugins.c++.extensions takes a list ("},
      {R"(plugins.cpp.extensions=["cpp","h")",
       "--config plugins.cpp.extensions=[\"cpp\",\"h\": a value that starts with [, {, \" or ' is read as TOML, and "
       "this one is no TOML value ("},
      {"ignore.paths=[ab]*.c", "--config ignore.paths=[ab]*.c: a value that starts with [, {, \" or ' is read as "
                               "TOML, and this one is no TOML value ("},
  };
  for (const auto& row : refused) {
    const Outcome run = report(tree, ".", {"--plugins", "cpp", "--config", row.override});
    EXPECT_EQ(run.status, 1) << row.override << "\n" << run.err;
    EXPECT_NE(run.err.find(std::string("] error: configuration error: ") + row.error), std::string::npos)
        << row.override << "\n" << run.err;
    EXPECT_FALSE(fs::exists(snapshot())) << row.override;
  }
}

// A key that a language table is not read for is warned of, from the
// command line and from a file, with the known key most like it; the run
// goes on as it would without it.
TEST_F(ConfigReading, UnknownKeysOfALanguageTableAreNamedWithTheClosestKnownKey) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.cpp", "int f(int x) { return x; }\n");
  e2e::write(tree / "vorlix.toml", "version = \"5.0\"\n[plugins.rust]\ncargo = false\n[plugins.base]\nlevls = 1\n");
  const std::string file = (tree / "vorlix.toml").string();
  const Outcome run = report(tree, ".",
                             {"--plugins", "cpp", "--config", "plugins.cpp.extensoins=cpp,hpp", "--config",
                              "plugins.rust.cargo=false", "--output.mode", "quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& warning : std::vector<std::string>{
           "⚠ --config plugins.cpp.extensoins: [plugins.cpp] takes no key 'extensoins', so nothing reads it; did you "
        "mean 'extensions'?\n",
        "⚠ --config plugins.rust.cargo: [plugins.rust] takes no key 'cargo', so nothing reads it; the key most like "
        "it is '",
        "⚠ plugins.rust.cargo in " + file + ": [plugins.rust] takes no key 'cargo', so nothing reads it; ",
        "⚠ plugins.base.levls in " + file + ": [plugins.base] takes no key 'levls', so nothing reads it; did you "
                                            "mean 'levels'?\n"}) {
    EXPECT_NE(run.err.find("] " + warning), std::string::npos) << warning << "\n" << run.err;
  }
  EXPECT_EQ(files_of("cpp"), std::set<std::string>{"{target}/a.cpp"});
}

// A key of a language's built-in table that the language reads as built in
// changes nothing, and is warned of as such from a file and from the
// command line, whichever table sets it; under [plugins.base], naming the
// languages that read it so when others read it from the project. The
// graph is the one without the settings, and a key a project can change
// is not warned of.
TEST_F(ConfigReading, SettingsReadAsBuiltInAreWarnedOf) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "tsconfig.json", "{}\n");
  e2e::write(tree / "src/a.ts", "import { b } from \"@/b\";\nexport const a = b;\n");
  e2e::write(tree / "src/b.ts", "export const b = 1;\n");
  e2e::write(tree / "App/A.cs", "namespace App { class A { } }\n");
  e2e::write(tree / "App.Benchmarks/B.cs", "namespace App.Benchmarks { class B { } }\n");
  const std::vector<std::string> plain = {"--plugins", "ts,csharp"};
  ASSERT_EQ(report(tree, ".", plain).status, 0);
  const std::set<std::string> ts_files = files_of("ts");
  const std::set<std::string> cs_files = files_of("csharp");
  ASSERT_EQ(cs_files.size(), 2u);

  e2e::write(tree / "vorlix.toml",
             "version = \"5.0\"\n[plugins.csharp]\ntest_project_suffixes = [\"Tests\", \"Benchmarks\"]\n"
             "test_dirs = [\"App\"]\n[plugins.typescript]\nalias_prefix = \"~/\"\nsource_dirs = [\"lib\"]\n"
             "skip_suffixes = [\"b.ts\"]\ntest_dirs = [\"src\"]\nextensions = [\"ts\"]\n"
             "[plugins.base]\nalias_prefix = \"~/\"\ntest_dirs = [\"src\"]\n");
  const std::string file = (tree / "vorlix.toml").string();
  const std::string settled = "' is read as built in; a project's setting changes nothing\n";
  const std::vector<std::string> from_file = {
      "plugins.base.alias_prefix in " + file + ": [plugins.base] key 'alias_prefix" + settled,
      "plugins.base.test_dirs in " + file +
          ": [plugins.base] key 'test_dirs' is read as built in by csharp, go, js, python, ts; a project's setting "
          "changes nothing for them\n",
      "plugins.csharp.test_project_suffixes in " + file + ": [plugins.csharp] key 'test_project_suffixes" + settled,
      "plugins.csharp.test_dirs in " + file + ": [plugins.csharp] key 'test_dirs" + settled,
      "plugins.typescript.alias_prefix in " + file + ": [plugins.typescript] key 'alias_prefix" + settled,
      "plugins.typescript.skip_suffixes in " + file + ": [plugins.typescript] key 'skip_suffixes" + settled,
      "plugins.typescript.source_dirs in " + file + ": [plugins.typescript] key 'source_dirs" + settled,
      "plugins.typescript.test_dirs in " + file + ": [plugins.typescript] key 'test_dirs" + settled};
  const std::vector<std::string> overrides = {
      "plugins.csharp.test_project_suffixes=[\"Tests\",\"Benchmarks\"]", "plugins.cs.test_dirs=App",
      "plugins.ts.alias_prefix=~/",  "plugins.ts.source_dirs=lib", "plugins.ts.skip_suffixes=b.ts",
      "plugins.ts.test_dirs=src", "plugins.ts.test_dirs=[]", "plugins.ts.resolution_order=ts"};
  std::vector<std::string> args = plain;
  for (const std::string& each : overrides) args.insert(args.end(), {"--config", each});
  args.insert(args.end(), {"--output.mode", "quiet"});
  const Outcome run = report(tree, ".", args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> warnings;
  for (const std::string& line : from_file) warnings.push_back("] ⚠ " + line);
  for (const char* line : {"--config plugins.csharp.test_project_suffixes: [plugins.csharp] key 'test_project_suffixes",
                           "--config plugins.cs.test_dirs: [plugins.cs] key 'test_dirs",
                           "--config plugins.ts.alias_prefix: [plugins.ts] key 'alias_prefix",
                           "--config plugins.ts.source_dirs: [plugins.ts] key 'source_dirs",
                           "--config plugins.ts.skip_suffixes: [plugins.ts] key 'skip_suffixes",
                           "--config plugins.ts.test_dirs: [plugins.ts] key 'test_dirs"}) {
    warnings.push_back("] ⚠ " + std::string(line) + settled);
  }
  for (const std::string& warning : warnings) {
    EXPECT_NE(run.err.find(warning), std::string::npos) << warning << "\n" << run.err;
  }
  // Each once, and nothing of the keys that change what is read.
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')), warnings.size()) << run.err;
  EXPECT_EQ(files_of("ts"), ts_files);
  EXPECT_EQ(files_of("csharp"), cs_files);
}

// The guide's way to give `.h` files to C++ works on a tree that holds C
// too: a list the project sets for one of C and C++ takes its extensions
// from the other's built-in list. Lists it sets for both that claim one
// extension are refused.
TEST_F(ConfigReading, ExtensionsGivenToOneCFamilyLanguageAreTakenFromTheOther) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.c", "#include \"a.h\"\nint f(void) { return 0; }\n");
  e2e::write(tree / "a.h", "int f(void);\n");
  e2e::write(tree / "b.cpp", "#include \"a.h\"\nint g() { return 1; }\n");
  const Outcome given = report(tree, ".", {"--config", R"(plugins.cpp.extensions=["cpp","h"])"});
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err.find("⚠"), std::string::npos) << given.err;
  EXPECT_EQ(files_of("c"), std::set<std::string>{"{target}/a.c"});
  EXPECT_EQ(files_of("cpp"), (std::set<std::string>{"{target}/a.h", "{target}/b.cpp"}));
  // The other way round, from a file.
  e2e::write(scratch_ / "c.toml", "version = \"5.0\"\n[plugins.c]\nextensions = [\"c\", \"h\", \"cpp\"]\n");
  const Outcome taken = report(tree, ".", {"--config", (scratch_ / "c.toml").string()});
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_EQ(files_of("c"), (std::set<std::string>{"{target}/a.c", "{target}/a.h", "{target}/b.cpp"}));
  EXPECT_TRUE(files_of("cpp").empty());

  const Outcome both = report(tree, ".", {"--config", "plugins.cpp.extensions=cpp,h", "--config",
                                          "plugins.c.extensions=c,h"});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("extension conflict between active plugins"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find(".h claimed by: c, cpp"), std::string::npos) << both.err;
}

// An inline table is read from the command line as a file reads it: an
// op-table edits the list below it.
TEST_F(ConfigReading, AnInlineOpTableEditsTheListBelow) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.cpp", "int f() { return 0; }\n");
  e2e::write(tree / "util/u.cpp", "int u() { return 0; }\n");
  e2e::write(tree / "gen/g.cpp", "int g() { return 0; }\n");
  for (const char* table : {R"(plugins.base.ignore.paths={ add = ["util/**"] })",
                            R"(ignore.paths={ add = ["util/**"] })"}) {
    const Outcome run = report(tree, ".", {"--ignore", "gen/**", "--config", table});
    EXPECT_EQ(run.status, 0) << table << "\n" << run.err;
    EXPECT_EQ(files_of("cpp"), std::set<std::string>{"{target}/a.cpp"}) << table;
  }
}

// The analysed tree's vorlix.toml and Cargo.toml are read only where they
// lead to a file inside the tree. A link to /etc/passwd, to
// /proc/self/environ or to a TOML file outside is refused naming the link
// and not a character of what it leads to: a vorlix.toml ends the run, a
// Cargo.toml is passed over (the Python files are analysed without its
// table). So from the tree, from another folder and from "/"; the current
// directory's own file outside the tree is the user's and is read through
// its link.
TEST_F(ConfigReading, LinksOfTheTreesConfigurationFilesOutOfItAreRefused) {
  const fs::path tree = scratch_ / "home/pr";
  const fs::path elsewhere = scratch_ / "elsewhere";
  const fs::path outside_config = scratch_ / "home/secret-settings.toml";
  const fs::path outside_manifest = scratch_ / "home/secret-crate/Cargo.toml";
  e2e::write(outside_config, "version = \"5.0\"\n[plugins.base.levels]\nfunctions = true\n");
  e2e::write(outside_manifest, "[package]\nname = \"secret\"\n[package.metadata.vorlix]\nversion = \"5.0\"\n"
                               "[package.metadata.vorlix.plugins.base.levels]\nfunctions = true\n");
  fs::create_directories(elsewhere);
  const std::string secrets[] = {"secret", "passwd", "environ", "root:", "expected", "line 1"};

  for (const char* name : {"vorlix.toml", "Cargo.toml"}) {
    const bool manifest = std::string_view(name) == "Cargo.toml";
    for (const fs::path& target : {fs::path("/etc/passwd"), fs::path("/proc/self/environ"),
                                   manifest ? outside_manifest : outside_config,
                                   fs::path(manifest ? "../secret-crate/Cargo.toml" : "../secret-settings.toml")}) {
      for (const fs::path& cwd : {tree, elsewhere, fs::path("/")}) {
        fs::remove_all(tree);
        e2e::write(tree / "a.py", "def f(x):\n    return x\n");
        e2e::write(tree / "b.py", "import a\n");
        fs::create_symlink(target, tree / name);
        const std::string row = std::string(name) + " -> " + target.string() + " from " + cwd.string();
        const Outcome run = report(cwd, tree, {"--plugins", "python"});
        const std::string link = (tree / name).string();
        const std::string refusal =
            link + " leads outside the analysed tree or to a file the system makes (under /proc, /dev or /sys)";
        if (manifest) {
          EXPECT_EQ(run.status, 0) << row << "\n" << run.err;
          EXPECT_NE(run.err.find("] ⚠ " + refusal + "; a configuration file of the tree is read only where it leads "
                                                    "to a file inside it; its [workspace.metadata.vorlix] and "
                                                    "[package.metadata.vorlix] tables are not read\n"),
                    std::string::npos)
              << row << "\n" << run.err;
          std::set<std::string> levels;
          EXPECT_EQ(files_of("python", &levels), (std::set<std::string>{"{target}/a.py", "{target}/b.py"})) << row;
          EXPECT_EQ(levels, std::set<std::string>{"files"}) << row;  // the outside table is not applied
        } else {
          EXPECT_EQ(run.status, 1) << row << "\n" << run.err;
          EXPECT_NE(run.err.find("] error: configuration error: " + refusal), std::string::npos) << row << "\n"
                                                                                               << run.err;
          EXPECT_FALSE(fs::exists(snapshot())) << row;
        }
        // Not a character of the target: no path, no name, no text of it,
        // nor a parser's account of it.
        std::string said = run.err;
        for (auto at = said.find(link); at != std::string::npos; at = said.find(link)) said.erase(at, link.size());
        for (const std::string& secret : secrets) {
          EXPECT_EQ(said.find(secret), std::string::npos) << row << ": " << secret << "\n" << run.err;
        }
      }
    }
  }

  // The current directory's own vorlix.toml, outside the tree, is read
  // through its link.
  fs::remove(tree / "Cargo.toml");
  fs::create_symlink(outside_config, elsewhere / "vorlix.toml");
  const Outcome mine = report(elsewhere, tree, {"--plugins", "python"});
  EXPECT_EQ(mine.status, 0) << mine.err;
  std::set<std::string> levels;
  files_of("python", &levels);
  EXPECT_EQ(levels, (std::set<std::string>{"files", "functions"}));
  // A link that stays inside the tree is read.
  fs::remove(elsewhere / "vorlix.toml");
  e2e::write(tree / "conf/settings.toml", "version = \"5.0\"\n[plugins.base.levels]\nfunctions = true\n");
  fs::create_symlink("conf/settings.toml", tree / "vorlix.toml");
  for (const fs::path& cwd : {tree, elsewhere}) {
    const Outcome inside = report(cwd, tree, {"--plugins", "python"});
    EXPECT_EQ(inside.status, 0) << inside.err;
    levels.clear();
    files_of("python", &levels);
    EXPECT_EQ(levels, (std::set<std::string>{"files", "functions"})) << cwd;
  }
}

// A Cargo.toml that cargo 1.95 reads (TOML 1.1: an inline table over several
// lines, a comma before its closing brace) is read for its vorlix table;
// one whose vorlix table still cannot be read is passed over with a warning
// naming it, and one that cannot be read elsewhere only is read for its
// table. Either way the Python files beside it are analysed whole.
TEST_F(ConfigReading, ATomlOneOneManifestLeavesThePythonAnalysisWhole) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.py", "def f(x):\n    return x\n");
  e2e::write(tree / "b.py", "import a\n\n\ndef g():\n    return a.f(1)\n");
  const std::set<std::string> python = {"{target}/a.py", "{target}/b.py"};
  const std::string table = "[package.metadata.vorlix]\nversion = \"5.0\"\n"
                            "[package.metadata.vorlix.plugins.base.levels]\nfunctions = true\n";
  const struct {
    const char* name;
    std::string manifest;
    bool read;  // its vorlix table applies
  } rows[] = {
      {"multi-line inline table", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dependencies]\ny = {\n  path = "
                                  "\"../y\", # local\n  optional = true,\n}\nz = { path = \"../z\", }\n" + table,
       true},
      {"escape of TOML 1.1", "[package]\nname = \"p\"\ndescription = \"\\e[1m\\x41\"\n" + table, true},
      {"no TOML", "[package]\nname = \"p\"\n" + table + "x = 0x1.8p1\n", false},
      {"no TOML outside the vorlix table", "[package]\nname = \"p\"\nx = 0x1.8p1\n" + table, true},
  };
  for (const auto& row : rows) {
    e2e::write(tree / "Cargo.toml", row.manifest);
    const Outcome run = report(tree, ".", {"--plugins", "python"});
    EXPECT_EQ(run.status, 0) << row.name << "\n" << run.err;
    std::set<std::string> levels;
    EXPECT_EQ(files_of("python", &levels), python) << row.name;
    EXPECT_EQ(levels.count("functions"), row.read ? 1u : 0u) << row.name;
    const std::string warning = "] ⚠ parsing " + (tree / "Cargo.toml").string() + ": ";
    // Once, though the analysed folder is the current one too.
    EXPECT_EQ(e2e::occurrences(run.err, warning), row.read ? 0u : 1u) << row.name << "\n" << run.err;
    if (!row.read) {
      EXPECT_NE(run.err.find("; going on without its [workspace.metadata.vorlix] and [package.metadata.vorlix] "
                             "tables\n"),
                std::string::npos)
          << run.err;
    }
  }
}

// A principle's prompt keeps its lines as written, even those that read as
// a thresholds header and a suffixed value; the real threshold after it is
// read with its suffix (0.001K: one line, which the file's two exceed).
TEST_F(ConfigReading, APromptsLinesAreNotReadAsThresholds) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.py", "def f(x):\n    return x\n");
  const std::string prompt = "Split a file past its threshold, written as\n"
                             "[plugins.base.rules.thresholds.file]\nsloc = 5K\n";
  e2e::write(tree / "vorlix.toml", "version = \"5.0\"\n\n[plugins.python.principles.SMALL]\nlabel = \"SMALL\"\n"
                                   "title = \"Small files\"\nprompt = \"\"\"\n" + prompt + "\"\"\"\n"
                                   "sort_metric = \"sloc\"\n\n[plugins.base.rules.thresholds.file]\nsloc = 0.001K\n");
  const Outcome run = report(tree, ".", {"--plugins", "python"});
  ASSERT_EQ(run.status, 0) << run.err;
  const jsonio::Value doc = jsonio::Value::parse(e2e::read(snapshot()));
  std::string read;
  for (const auto& principle : doc["languages"]["python"]["principles"]) {
    if (principle["id"] == "SMALL") read = principle["prompt"].get<std::string>();
  }
  EXPECT_EQ(read, prompt);
  const Outcome check = e2e::vorlix(tree, e2e::cat({"check", ".", "--plugins", "python"}, e2e::kGitFacts));
  EXPECT_NE(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("SIZ×1"), std::string::npos) << check.out << check.err;
}

// A manifest's inline table that TOML 1.1 refuses is refused, with the
// line the fault is on, inside an inline table over lines too; its vorlix
// table is passed over with a warning.
TEST_F(ConfigReading, AManifestsFaultyInlineTableIsRefusedOnItsOwnLine) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.py", "def f(x):\n    return x\n");
  const std::string table = "[package.metadata.vorlix]\nversion = \"5.0\"\n"
                            "[package.metadata.vorlix.plugins.base.levels]\nfunctions = true\n";
  const struct {
    const char* name;
    std::string manifest;
    int line;
  } rows[] = {
      {"a comma with no value before it", "[package]\nname = \"p\"\ntitle = { , }\n" + table, 3},
      {"a basic string across a line break",
       "[package]\nname = \"p\"\n[dependencies]\nx = { a = \"broken\nstring\", b = 1 }\n" + table, 4},
      {"a fault inside an inline table over lines",
       "[package]\nname = \"p\"\n[dependencies]\ny = {\n  path = \"../y\", # local\n  optional = = true,\n}\n" +
           table,
       6},
      {"a line break inside a key and its value",
       "[package]\nname = \"p\"\n[dependencies]\ny = {\n  path =\n    \"../y\",\n}\n" + table, 5},
  };
  for (const auto& row : rows) {
    e2e::write(tree / "Cargo.toml", row.manifest);
    const Outcome run = report(tree, ".", {"--plugins", "python"});
    EXPECT_EQ(run.status, 0) << row.name << "\n" << run.err;
    std::set<std::string> levels;
    EXPECT_EQ(files_of("python", &levels), std::set<std::string>{"{target}/a.py"}) << row.name;
    EXPECT_EQ(levels.count("functions"), 0u) << row.name;
    const std::string warning = "] ⚠ parsing " + (tree / "Cargo.toml").string() + ": ";
    const std::size_t at = run.err.find(warning);
    ASSERT_NE(at, std::string::npos) << row.name << "\n" << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_NE(line.find(" at line " + std::to_string(row.line) + ", column "), std::string::npos)
        << row.name << "\n" << line;
  }
}

// Table headers of many parts once cost some 200 bytes of memory a byte of
// text to read, each part a table: 16 MB of them took 3.5 GB before the
// first key was refused. A configuration file, and the vorlix tables of a
// manifest, are read only up to 50,000 keys and values: past them the file
// is refused naming the bound and where it is passed (a manifest with a
// warning, the run going on without its tables). What a manifest holds
// outside its vorlix tables is not read, however much it holds.
TEST_F(ConfigReading, FilesPastTheBoundOfKeysAndValuesAreRefusedNamingIt) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.py", "def f(x):\n    return x\n");
  // 201 headers of 250 parts under `prefix`, after `lines` lines: 50,250
  // tables in 100 KB.
  const auto headers = [](const std::string& prefix) {
    std::string text;
    for (int i = 0; i < 201; ++i) {
      text += "[" + prefix + "x" + std::to_string(i);
      for (std::size_t part = std::count(prefix.begin(), prefix.end(), '.') + 1; part < 250; ++part) text += ".a";
      text += "]\n";
    }
    return text;
  };
  const std::string package = "[package]\nname = \"p\"\n";
  const std::string functions = "[package.metadata.vorlix]\nversion = \"5.0\"\n"
                                "[package.metadata.vorlix.plugins.base.levels]\nfunctions = true\n";
  const std::string config = (tree / "vorlix.toml").string();
  const std::string given = (scratch_ / "given.toml").string();
  const std::string manifest = (tree / "Cargo.toml").string();
  const std::string bound = ": more than 50000 keys and values in the document at line ";
  const struct {
    const char* name;
    std::string file;  // where the text goes
    std::string text;
    std::string message;  // "" for none
    bool functions;       // the manifest's vorlix table applies
  } rows[] = {
      // version = "5.0" is a key and a value: the 50,001st is the 249th
      // part of the 200th header, on line 201, the place of the dot before
      // it.
      {"vorlix.toml", config, "version = \"5.0\"\n" + headers(""),
       "error: configuration error: parsing " + config + bound + "201, column 500\n", false},
      {"--config file", given, "version = \"5.0\"\n" + headers(""),
       "error: configuration error: parsing " + given + bound + "201, column 500\n", false},
      {"manifest, in its vorlix table", manifest, package + functions + headers("package.metadata.vorlix."),
       "⚠ parsing " + manifest + bound + "206, column 490; going on without its [workspace.metadata.vorlix] and "
       "[package.metadata.vorlix] tables\n",
       false},
      {"manifest, beside its vorlix table", manifest, package + functions + headers("package.metadata.other."), "",
       true},
  };
  for (const auto& row : rows) {
    e2e::write(row.file, row.text);
    const std::vector<std::string> more = row.file == given ? std::vector<std::string>{"--config", given}
                                                            : std::vector<std::string>{};
    const Outcome run =
        report_after("ulimit -v 1000000; exec timeout 60 ", tree, e2e::cat({"--plugins", "python"}, more));
    const bool refused = row.message.starts_with("error");
    EXPECT_EQ(run.status, refused ? 1 : 0) << row.name << "\n" << run.err;
    if (!row.message.empty()) {
      EXPECT_NE(run.err.find(row.message), std::string::npos) << row.name << "\n" << run.err;
    } else {
      EXPECT_EQ(run.err.find("⚠"), std::string::npos) << row.name << "\n" << run.err;
    }
    if (!refused) {
      std::set<std::string> levels;
      EXPECT_EQ(files_of("python", &levels), std::set<std::string>{"{target}/a.py"}) << row.name;
      EXPECT_EQ(levels.count("functions"), row.functions ? 1u : 0u) << row.name;
    }
    fs::remove(row.file);
  }
}

// Tables under [plugins] that name no language, and keys of a language's
// table that nothing reads, are each warned of, the first five by name with
// what they are most like, the rest counted in one line: 930,000 of them
// once wrote 282 MB of warnings, one a table.
TEST_F(ConfigReading, UnreadTablesAndKeysAreNamedAFewThenCounted) {
  const fs::path tree = scratch_ / "tree";
  e2e::write(tree / "a.py", "def f(x):\n    return x\n");
  const std::string config = (tree / "vorlix.toml").string();
  const struct {
    const char* name;
    std::string table;  // the table the lines go in: "" for each a table [plugins.<line>]
    int lines;          // "pyth<i>", or "extension<i> = 1" in `table`
    std::string named;  // in each warning by name
    std::string count;  // the line that counts the rest
  } rows[] = {
      {"tables", "", 3000, "no language is named 'pyth",
       "⚠ " + config + ": 2995 more tables under [plugins] name no language, so no language reads them\n"},
      {"one table past five", "", 6, "no language is named 'pyth",
       "⚠ " + config + ": 1 more table under [plugins] names no language, so no language reads it\n"},
      {"keys", "[plugins.python]\n", 3000, "[plugins.python] takes no key 'extension",
       "⚠ " + config + ": 2995 more keys of language tables are read by nothing\n"},
  };
  for (const auto& row : rows) {
    std::string text = "version = \"5.0\"\n" + row.table;
    for (int i = 0; i < row.lines; ++i) {
      text += row.table.empty() ? "[plugins.pyth" + std::to_string(i) + "]\n" : "extension" + std::to_string(i) + " = 1\n";
    }
    e2e::write(config, text);
    const Outcome run = report(tree, tree, {"--plugins", "python"});
    EXPECT_EQ(run.status, 0) << row.name << "\n" << run.err;
    EXPECT_EQ(e2e::occurrences(run.err, "] ⚠ "), 6u) << row.name << "\n" << run.err;
    EXPECT_EQ(e2e::occurrences(run.err, row.named), 5u) << row.name << "\n" << run.err;
    EXPECT_NE(run.err.find(row.count), std::string::npos) << row.name << "\n" << run.err;
    EXPECT_EQ(files_of("python"), std::set<std::string>{"{target}/a.py"}) << row.name;
  }
}

}  // namespace
