/*
 * Tests for `load_project_config`, covering how it finds and layers configuration, records where
 * each setting and path came from, and what it refuses. Each test runs in a `Load` fixture that
 * gives it fresh scratch directories, makes one of them the current directory and restores it
 * afterwards. `write` puts files under the scratch root, and `load` or `failure` call the loader
 * with the project folder as the analysed directory. Expected values are built from the canonical
 * scratch root, so they can be compared with the paths the loader resolves. The later tests cover
 * rule precedence, error text, non-finite numbers, hidden characters and schema-version parsing.
 */
#include "cli/config/load.hpp"
#include "cli/config/rule_sources.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "cli/config/languages.hpp"
#include "cli/config/overrides.hpp"
#include "cli/config/schema.hpp"
#include "cli/config/tests/test_plugins.hpp"
#include "cli/config/tree_files.hpp"
#include "platform/toml/document.hpp"

namespace cli::config {
namespace {

namespace fs = std::filesystem;

// Two scratch directories, "cwd" (made the current directory) and
// "project" (the analysed directory); the current directory is restored.
class Load : public ::testing::Test {
 protected:
  // Registers the test plugins once for the whole suite, before any test loads. Names such as
  // `py`, `golang` or `markdown` are resolved against this registry, and a shape error in
  // `[plugins.base]` is reported against its first plugin.
  static void SetUpTestSuite() { testing::register_test_plugins(); }

  void SetUp() override {
    // The process id and the test's name keep each test, and each concurrent run, in a directory
    // of its own.
    root_ = fs::temp_directory_path() / ("vorlix-load-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left behind by an earlier run that had the same process id and test name.
    fs::remove_all(root_);
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "project");
    // Canonicalised only after the directories exist, because `canonical` needs an existing path.
    // Afterwards `root_` holds no links, so expected strings match the resolved paths the loader
    // reports.
    root_ = fs::canonical(root_);
    // Saved before the change of directory, so `TearDown` can go back to it.
    saved_ = fs::current_path();
    fs::current_path(root_ / "cwd");
  }
  void TearDown() override {
    // The process leaves the scratch tree before it is deleted, so the next test starts from the
    // original directory.
    fs::current_path(saved_);
    fs::remove_all(root_);
  }

  // Paths are relative to the scratch root, not to the current directory. Missing parent folders
  // are created, and the binary mode writes the bytes exactly as given. Returns the absolute path.
  fs::path write(const fs::path& relative, std::string_view text) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path project() const { return root_ / "project"; }

  // `config_args` mixes file paths and `key=value` overrides, as `--config` takes them. The rows
  // below show `cycles` and `thresholds` reported as `--cycle-rule` and `--threshold`.
  error::Result<ProjectConfig> load(std::vector<std::string> config_args = {}, std::vector<std::string> ignore = {},
                                    std::vector<std::string> cycles = {}, std::vector<std::string> thresholds = {}) {
    return load_project_config(project(), config_args, ignore, cycles, thresholds);
  }

  // Returns the error message, or `(loaded)` on success, so a wrong success shows up as a
  // mismatched string rather than a crash on `error()`.
  std::string failure(std::vector<std::string> config_args = {}, std::vector<std::string> cycles = {},
                      std::vector<std::string> thresholds = {}) {
    auto loaded = load(std::move(config_args), {}, std::move(cycles), std::move(thresholds));
    return loaded.ok() ? "(loaded)" : loaded.error().message();
  }

  // The canonical scratch root, holding `cwd` and `project`.
  fs::path root_;
  // The working directory from before the test, restored in `TearDown`.
  fs::path saved_;
};

// With no file at all, `source` stays empty and both the table and the decoded config equal the
// built-in defaults. No `version` is asked for, because no file declared one.
TEST_F(Load, DefaultsAloneNeedNoVersion) {
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_FALSE(loaded->source);
  EXPECT_EQ(loaded->table, embedded_defaults());
  EXPECT_EQ(loaded->config, *decode_config(embedded_defaults()));
}

TEST_F(Load, CurrentDirectoryFileWinsOverTheAnalysedOne) {
  // The alias `golang` in the winning file comes back as `go`, so the enabled list is stored under
  // canonical names.
  write("cwd/vorlix.toml", "version = \"5.0\"\n[plugins]\nenabled = [\"golang\"]\n");
  write("project/vorlix.toml", "version = \"5.0\"\n[plugins]\nenabled = [\"rust\"]\n");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->source, (root_ / "cwd/vorlix.toml").string());
  EXPECT_EQ(loaded->config.plugins.enabled, std::vector<std::string>{"go"});

  // Once the current directory's file is gone, discovery falls back to the analysed directory.
  fs::remove(root_ / "cwd/vorlix.toml");
  loaded = load();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->source, (project() / "vorlix.toml").string());
  EXPECT_EQ(loaded->config.plugins.enabled, std::vector<std::string>{"rust"});
}

TEST_F(Load, ExplicitFilesLayerInOrderAndSkipDiscovery) {
  // This file is not TOML, yet the load succeeds: giving any file explicitly means discovery never
  // opens it.
  write("project/vorlix.toml", "this is not toml");
  const fs::path a = write("a.toml", "version = \"5.0\"\n[output.json]\npath = \"a.json\"\nenabled = false\n");
  const fs::path b = write("b.toml", "version = \"5.0\"\n[output.json]\npath = \"b.json\"\n");
  // Layering order is a, then the inline override, then b.
  auto loaded = load({a.string(), "output.html.enabled=off", b.string()});
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  // The sources of layered files are joined with " ⊕ " in the order given.
  EXPECT_EQ(loaded->source, a.string() + " ⊕ " + b.string());
  // b sets only the path, so a's `enabled = false` survives the layering: {"b.json", false}.
  EXPECT_EQ(loaded->config.output.json, (OutputArtifact{"b.json", false}));
  EXPECT_EQ(loaded->config.output.html.enabled, false);
  // The table is the layering before the inline override.
  EXPECT_EQ(loaded->table["output"]["html"]["enabled"].value<bool>(), true);
  EXPECT_EQ(loaded->table["output"]["json"]["path"].value<std::string>(), "b.json");
}

// Only an inline override is given, so the project's file is still discovered.
TEST_F(Load, InlineOverridesDoNotSuppressDiscovery) {
  write("project/vorlix.toml", "version = \"5.0\"\n[plugins.base.rules.cycles]\nchain = 4\n");
  auto loaded = load({"rules.cycles.mutual=off"});
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_TRUE(loaded->source);
  auto base = effective_lang_config(loaded->config, "base");
  ASSERT_TRUE(base.ok());
  // `mutual` comes from the override and `chain` from the file. The two sources merge field by
  // field rather than one replacing the other.
  EXPECT_EQ(base->rules.cycles, (CycleRules{CycleBudget::off(), CycleBudget::allow(4)}));
}

// Each artifact path and template file is known by the file that chose it
// and the folder that holds that file (a key set by two files is the later
// one's); an inline override makes it the command line's own.
TEST_F(Load, PathSourcesNameTheFileThatChoseEachPathAndItsFolder) {
  // a sets json, sarif and the prompt template.
  const fs::path a = write("a/a.toml", "version = \"5.0\"\n[output.json]\npath = \"a.json\"\n"
                                       "[output.sarif]\npath = \"a.sarif\"\n[templates]\nprompt = \"p.md\"\n");
  // b sets html and sarif, which is later than a, plus two rust templates.
  const fs::path b = write("b/b.toml", "version = \"5.0\"\n[output.html]\npath = \"b.html\"\n[output.sarif]\n"
                                       "path = \"b.sarif\"\n[templates.languages.rust]\nSRP = \"srp.md\"\n"
                                       "DIP = \"dip.md\"\n");
  // Given relative to the current directory, through a link to b's folder.
  fs::create_symlink(root_ / "b", root_ / "cwd/linked");
  // html and DIP are also set inline. They must not appear in the maps below, because the command
  // line now owns them.
  auto loaded = load({a.string(), "linked/b.toml", "output.html.path=typed.html", "templates.languages.rust.DIP=d.md"});
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  const PathSources& sources = loaded->path_sources;
  // The name is the path as typed; the folder is the resolved directory.
  const PathSource from_a{a.string(), root_ / "a"};
  // The name is kept as typed through the link, but the folder is b's real directory.
  const PathSource from_b{"linked/b.toml", root_ / "b"};
  // Artifacts no file set are credited to the built-in defaults, with the current directory as
  // their folder.
  const PathSource defaults{std::string(kBuiltInDefaults), root_ / "cwd"};
  const std::map<std::string, PathSource> output = {
      {"json", from_a}, {"sarif", from_b}, {"codequality", defaults}, {"scorecard", defaults}};
  EXPECT_EQ(sources.output, output);
  EXPECT_EQ(sources.prompt, from_a);
  const std::map<std::string, std::map<std::string, PathSource>> languages = {{"rust", {{"SRP", from_b}}}};
  EXPECT_EQ(sources.languages, languages);

  // A discovered manifest in the analysed folder; its folder is that one,
  // also when the manifest is a link to a file elsewhere in the tree.
  write("project/elsewhere/Cargo.toml",
        "[package.metadata.vorlix]\nversion = \"5.0\"\n[package.metadata.vorlix.output.json]\npath = \"m.json\"\n");
  // The link's target is relative, so it resolves against the link's folder, `project`.
  fs::create_symlink("elsewhere/Cargo.toml", project() / "Cargo.toml");
  // An inline prompt override drops `prompt` from the sources; the check a few lines below expects
  // it to be empty.
  loaded = load({"templates.prompt=typed.md"});
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  // The name is the resolved manifest path plus `#metadata.vorlix`, while the folder stays that of
  // the link.
  EXPECT_EQ(loaded->path_sources.output.at("json").name,
            (project() / "elsewhere/Cargo.toml").string() + "#metadata.vorlix");
  EXPECT_EQ(loaded->path_sources.output.at("json").folder, project());
  EXPECT_TRUE(loaded->path_sources.output.at("json").discovered);
  EXPECT_EQ(loaded->path_sources.output.at("html"), defaults);
  EXPECT_FALSE(loaded->path_sources.prompt);

  // A vorlix.toml in the current directory wins, and names that folder.
  write("cwd/vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"c.json\"\n");
  loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  // The third field marks a discovered file; explicit files elsewhere leave it false.
  EXPECT_EQ(loaded->path_sources.output.at("json"),
            (PathSource{(root_ / "cwd/vorlix.toml").string(), root_ / "cwd", true}));
}

TEST_F(Load, ManifestTables) {
  // A manifest in the current directory without a `metadata.vorlix` table is skipped, so the
  // analysed directory's manifest is used.
  write("cwd/Cargo.toml", "[package]\nname = \"x\"\n");
  write("project/Cargo.toml",
        "[workspace.metadata]\nother = 1\n[package.metadata.vorlix]\nversion = \"5.0\"\n"
        "[package.metadata.vorlix.plugins.base.rules.thresholds.file]\nsloc = 2K\n");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->source, (project() / "Cargo.toml").string() + "#metadata.vorlix");
  EXPECT_EQ(effective_lang_config(loaded->config, "base")->rules.thresholds.file.at("sloc"), 2000);

  // A `workspace.metadata.vorlix` table is accepted as well as `package`, and once it exists the
  // current directory's manifest wins.
  write("cwd/Cargo.toml", "[workspace.metadata.vorlix]\nversion = \"5.0\"\n[workspace.metadata.vorlix.output.json]\n"
                          "enabled = false\n");
  loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->source, (root_ / "cwd/Cargo.toml").string() + "#metadata.vorlix");
  EXPECT_EQ(loaded->config.output.json.enabled, false);

  // Present but not a table: this is an error, not a skip. The message writes the table as
  // `[*.metadata.vorlix]`, whichever parent held it.
  write("cwd/Cargo.toml", "[workspace.metadata]\nvorlix = 3\n");
  EXPECT_EQ(failure(), "[*.metadata.vorlix] in " + (root_ / "cwd/Cargo.toml").string() + " must be a table");
  // A manifest that does not parse is passed over (with a warning): the
  // next one is read.
  write("cwd/Cargo.toml", "[workspace\n");
  loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->source, (project() / "Cargo.toml").string() + "#metadata.vorlix");
  // Manifests are read as TOML 1.1, as cargo reads them.
  write("cwd/Cargo.toml",
        "[dependencies]\ny = { path = \"../y\", }\nz = {\n  version = \"1\",\n}\n[package.metadata.vorlix]\n"
        "version = \"5.0\"\nplugins = [\"go\"]\n");
  loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->source, (root_ / "cwd/Cargo.toml").string() + "#metadata.vorlix");
  EXPECT_EQ(loaded->config.plugins.enabled, std::vector<std::string>{"go"});
}

TEST_F(Load, FileFailures) {
  // The path in the message is the one typed, followed by the system's error text.
  EXPECT_EQ(failure({"missing.toml"}), "reading missing.toml: No such file or directory");
  // Only the "parsing <path>: " prefix is pinned, because the rest of the text is the parser's
  // own.
  write("bad.toml", "[plugins.base.rules]\nfile.sloc = 5K\n");
  // `rfind(prefix, 0) == 0` holds only when the message starts with the prefix.
  EXPECT_EQ(failure({(root_ / "bad.toml").string()}).rfind("parsing " + (root_ / "bad.toml").string() + ": ", 0), 0u);
  // A directory in place of the file fails the load instead of being skipped over.
  fs::create_directories(root_ / "cwd/vorlix.toml");
  EXPECT_EQ(failure(), "reading " + (root_ / "cwd/vorlix.toml").string() + ": Is a directory");
  // Documents on which the parser's own checks used to stop the program.
  for (const char* text : {"version = \"5.0\"\n[:a]\n", "x = [}\n"}) {
    write("invalid.toml", text);
    const std::string file = (root_ / "invalid.toml").string();
    EXPECT_EQ(failure({file}).rfind("parsing " + file + ": ", 0), 0u) << text;
  }
}

// A project's configuration file or manifest may be any entry a repository
// can hold: only a regular file up to 16 MiB is read; anything else fails
// the load, naming the file (a manifest is passed over).
TEST_F(Load, OnlyBoundedRegularFilesAreRead) {
  // The current directory is emptied, so discovery goes on to the project folder's `vorlix.toml`.
  fs::remove_all(root_ / "cwd");
  fs::create_directories(root_ / "cwd");
  const fs::path file = project() / "vorlix.toml";
  // A named pipe would block a reader until a writer opens it, so the test could only finish if
  // the loader refuses it by kind, before reading.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(failure(), "reading " + file.string() + ": a named pipe, not a regular file");
  fs::remove(file);
  // The link leads outside the tree, so it gets the same refusal as any tree file that points out.
  fs::create_symlink("/dev/zero", file);
  EXPECT_EQ(failure(), refused_tree_file(file));
  fs::remove(file);
  write("project/vorlix.toml", "version = \"5.0\"\n");
  // 16u << 20 is 16777216 bytes; one byte more is refused by size alone.
  fs::resize_file(file, (16u << 20) + 1);  // sparse: costs no disk
  EXPECT_EQ(failure(), "reading " + file.string() + ": larger than 16777216 bytes");
  // Exactly 16777216 bytes passes the size check. The zero bytes added by the resize then fail in
  // the parser.
  fs::resize_file(file, 16u << 20);  // at the limit: read, then refused by the parser (NUL bytes)
  // `failure()` runs a second load only to print the message when the check fails.
  EXPECT_EQ(failure().rfind("parsing " + file.string() + ": ", 0), 0u) << failure();
  fs::remove(file);

  // A manifest that cannot be read is passed over.
  const fs::path manifest = project() / "Cargo.toml";
  // A manifest that cannot be read does not fail the load; the defaults load instead.
  ASSERT_EQ(::mkfifo(manifest.c_str(), 0600), 0);
  EXPECT_EQ(failure(), "(loaded)");
  fs::remove(manifest);
  const fs::path explicit_file = root_ / "explicit.toml";
  // An explicitly given pipe is not passed over, unlike a manifest.
  ASSERT_EQ(::mkfifo(explicit_file.c_str(), 0600), 0);
  EXPECT_EQ(failure({explicit_file.string()}),
            "reading " + explicit_file.string() + ": a named pipe, not a regular file");
}

// The analysed tree's vorlix.toml and Cargo.toml are read only where they
// lead inside it; the current directory's are the tree's where it lies in
// the tree, else the user's own, read wherever they lead.
TEST_F(Load, TheTreesFilesAreReadWhereTheyLeadInsideIt) {
  write("outside.toml", "version = \"5.0\"\n[output.json]\npath = \"outside.json\"\n");
  write("outside/Cargo.toml", "[package.metadata.vorlix]\nversion = \"5.0\"\nplugins = [\"go\"]\n");
  write("project/sub/real.toml", "version = \"5.0\"\n[output.json]\npath = \"inside.json\"\n");
  const fs::path file = project() / "vorlix.toml";
  // An absolute path outside, a relative climb out, two system files, and a dangling relative
  // link: each is refused with the same message.
  for (const fs::path& target : {root_ / "outside.toml", fs::path("../outside.toml"), fs::path("/etc/passwd"),
                                fs::path("/proc/self/environ"), fs::path("../missing.toml")}) {
    fs::create_symlink(target, file);
    EXPECT_EQ(failure(), refused_tree_file(file)) << target;
    fs::remove(file);
  }
  // A relative link that stays inside the tree is read. `source` names its resolved target, not
  // the link.
  fs::create_symlink("sub/real.toml", file);
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config.output.json.path, "inside.json");
  EXPECT_EQ(loaded->source, (project() / "sub/real.toml").string());
  fs::remove(file);

  // The tree's manifest leading out is passed over: its table is not used.
  fs::create_symlink(root_ / "outside/Cargo.toml", project() / "Cargo.toml");
  loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_FALSE(loaded->source);
  EXPECT_TRUE(loaded->config.plugins.enabled.empty());

  // The current directory's, outside the tree: the user's own.
  fs::create_symlink(root_ / "outside/Cargo.toml", root_ / "cwd/Cargo.toml");
  loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config.plugins.enabled, std::vector<std::string>{"go"});
  // With `vorlix.toml` now present too, the outside file's json path is used.
  fs::create_symlink(root_ / "outside.toml", root_ / "cwd/vorlix.toml");
  loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config.output.json.path, "outside.json");

  // The current directory inside the tree holds the tree's files.
  fs::create_symlink(root_ / "outside.toml", project() / "sub/vorlix.toml");
  // From inside the tree, the current directory's files obey the tree's rule, so this link out is
  // refused.
  fs::current_path(project() / "sub");
  EXPECT_EQ(failure(), refused_tree_file(project() / "sub/vorlix.toml"));
}

// A configuration file is the tree's when the way to it enters the tree,
// found or given with `--config`: its paths get the tree's rule, and it is
// read only where it leads inside the tree. One outside is the user's own.
TEST_F(Load, AFileOfTheTreeIsTheTreesHoweverItIsNamed) {
  write("project/ci/vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"ci.json\"\n");
  write("mine.toml", "version = \"5.0\"\n[output.json]\npath = \"mine.json\"\n");
  fs::create_symlink(project() / "ci/vorlix.toml", root_ / "cwd/into.toml");
  fs::create_symlink(root_ / "mine.toml", project() / "ci/out.toml");
  fs::create_symlink(root_ / "mine.toml", root_ / "cwd/mine_link.toml");
  // A table of cases: each gives the path as passed to `--config`, the json path it should set or
  // the expected error, and whether the file counts as the tree's.
  const struct {
    std::string file;
    std::string json;  // the path it sets, or the error
    bool of_tree;
  } cases[] = {
      {(project() / "ci/vorlix.toml").string(), "ci.json", true},
      {"../project/ci/vorlix.toml", "ci.json", true},
      {"into.toml", "ci.json", true},
      {(root_ / "mine.toml").string(), "mine.json", false},
      {"mine_link.toml", "mine.json", false},
      {(project() / "ci/out.toml").string(), refused_tree_file(project() / "ci/out.toml"), false},
      {(project() / "ci/none.toml").string(),
       "reading " + (project() / "ci/none.toml").string() + ": No such file or directory", false},
  };
  // Error rows compare the message and skip the field checks. Successful rows check the json path,
  // whether it is the tree's, and that an explicit file is never marked discovered.
  for (const auto& c : cases) {
    auto loaded = load({c.file});
    if (!loaded.ok()) {
      EXPECT_EQ(loaded.error().message(), c.json) << c.file;
      continue;
    }
    EXPECT_EQ(loaded->config.output.json.path, c.json) << c.file;
    const PathSource& source = loaded->path_sources.output.at("json");
    EXPECT_EQ(source.of_tree, c.of_tree) << c.file;
    EXPECT_FALSE(source.discovered) << c.file;
  }
  // Found in a current directory inside the tree: the tree's, and found.
  fs::current_path(project() / "ci");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_TRUE(loaded->path_sources.output.at("json").of_tree);
  EXPECT_TRUE(loaded->path_sources.output.at("json").discovered);
}

// `1.5M` reads as 1.5e6, and a comment after a suffixed value is allowed.
TEST_F(Load, SuffixedThresholdsAndTestSpellingsInAFile) {
  write("project/vorlix.toml", R"(version = "5.0"
[plugins.base.rules.thresholds.file]
hk = 1.5M  # big
sloc = 800
[plugins.python.ignore]
test_modules = false
)");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  auto base = effective_lang_config(loaded->config, "base");
  EXPECT_EQ(base->rules.thresholds.file, (std::map<std::string, double>{{"hk", 1.5e6}, {"sloc", 800}}));
  // `test_modules = false` turns off python's `ignore.tests`, while go keeps its default of true.
  EXPECT_FALSE(effective_lang_config(loaded->config, "python")->ignore.tests);
  EXPECT_TRUE(effective_lang_config(loaded->config, "go")->ignore.tests);
  // The stored table no longer holds the key under the `test_modules` spelling.
  EXPECT_FALSE(loaded->table["plugins"]["python"]["ignore"].as_table()->contains("test_modules"));
}

TEST_F(Load, AListOfPluginsIsTheEnabledList) {
  // A plain list for `plugins` becomes the enabled list, with `py` stored as `python`.
  write("project/vorlix.toml", "version = \"5.0\"\nplugins = [\"py\"]\n");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config.plugins.enabled, std::vector<std::string>{"python"});
  // The defaults' language tables survive.
  EXPECT_TRUE(loaded->config.plugins.lang_tables.contains("md"));
  EXPECT_TRUE(effective_lang_config(loaded->config, "base")->ignore.gitignore);
}

TEST_F(Load, AliasTablesMergeUnderTheCanonicalName) {
  // Both tables name the same language. The later `js` table sets `mutual` to 5, and `chain` = 2
  // from the `javascript` table survives.
  write("project/vorlix.toml", R"(version = "5.0"
[plugins.javascript.rules.cycles]
mutual = 1
chain = 2
[plugins.js.rules.cycles]
mutual = 5
)");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  // The merged table sits under the canonical key only.
  EXPECT_FALSE(loaded->config.plugins.lang_tables.contains("javascript"));
  auto js = effective_lang_config(loaded->config, "js");
  EXPECT_EQ(js->rules.cycles, (CycleRules{CycleBudget::allow(5), CycleBudget::allow(2)}));
}

// The gate rules in force for a language, by source: the command line over
// the files (the built-in defaults, vorlix.toml's [plugins.base] and
// [plugins.<lang>]), and on the command line a value typed for one language
// (`--config plugins.<lang>.rules.…`, by name or alias) over a value typed for
// every language (`--threshold`, `--cycle-rule`, `--config rules.…`,
// `--config plugins.base.rules.…`), whatever their order. Between two
// values for every language, `--threshold` and `--cycle-rule` come last.
// Each value typed in force names its option as typed.
TEST_F(Load, TypedRulesRankAboveTheFilesAndOneLanguageAboveEvery) {
  // The file gives python a sloc of 500 and a mutual of 1, and gives every other language a sloc
  // of 700.
  write("project/vorlix.toml", R"(version = "5.0"
[plugins.base.rules.thresholds.file]
sloc = 700
[plugins.python.rules.thresholds.file]
sloc = 500
[plugins.python.rules.cycles]
mutual = 1
)");
  using Args = std::vector<std::string>;
  // One row per precedence case. `lang` names the language that is looked up.
  struct Case {
    const char* name;
    Args config;
    Args cycles;
    Args thresholds;
    const char* lang;
    std::optional<double> sloc;  // the limit in force; none for no limit
    CycleBudget mutual;
    std::string origin;  // the option that set the value named (sloc, or mutual for md); "" for a file
    // Whether the value named by `origin` was typed for one language rather than for every
    // language.
    bool one_language = false;
  };
  // For example, in "one language over --threshold", python gets 900 from its own `--config` value
  // even though `--threshold` gives 800 for every language. Go, in a later row, still gets 800.
  const Case cases[] = {
      {"the file's language table", {}, {}, {}, "python", 500, CycleBudget::allow(1), ""},
      {"the file's base table", {}, {}, {}, "go", 700, CycleBudget::allow(0), ""},
      {"--threshold over the language table", {}, {}, {"file.sloc=800"}, "python", 800, CycleBudget::allow(1),
       "--threshold file.sloc=800"},
      {"--config rules.… over the language table", {"rules.thresholds.file.sloc=850"}, {}, {}, "python", 850,
       CycleBudget::allow(1), "--config rules.thresholds.file.sloc=850"},
      {"--config plugins.base.rules.… over the language table", {"plugins.base.rules.thresholds.file.sloc=860"}, {},
       {}, "python", 860, CycleBudget::allow(1), "--config plugins.base.rules.thresholds.file.sloc=860"},
      {"--threshold after --config rules.…", {"rules.thresholds.file.sloc=850"}, {}, {"file.sloc=800"}, "python",
       800, CycleBudget::allow(1), "--threshold file.sloc=800"},
      {"one language over --threshold", {"plugins.python.rules.thresholds.file.sloc=900"}, {}, {"file.sloc=800"},
       "python", 900, CycleBudget::allow(1), "--config plugins.python.rules.thresholds.file.sloc=900", true},
      {"one language, by alias, over --threshold", {"plugins.py.rules.thresholds.file.sloc=900"}, {},
       {"file.sloc=800"}, "python", 900, CycleBudget::allow(1), "--config plugins.py.rules.thresholds.file.sloc=900",
       true},
      {"one language over --config rules.…, written before it",
       {"plugins.python.rules.thresholds.file.sloc=900", "rules.thresholds.file.sloc=850"}, {}, {}, "python", 900,
       CycleBudget::allow(1), "--config plugins.python.rules.thresholds.file.sloc=900", true},
      {"one language over --config rules.…, written after it",
       {"rules.thresholds.file.sloc=850", "plugins.python.rules.thresholds.file.sloc=900"}, {}, {}, "python", 900,
       CycleBudget::allow(1), "--config plugins.python.rules.thresholds.file.sloc=900", true},
      {"one language's value leaves the others", {"plugins.python.rules.thresholds.file.sloc=900"}, {},
       {"file.sloc=800"}, "go", 800, CycleBudget::allow(0), "--threshold file.sloc=800"},
      {"two values for one language, the later wins",
       {"plugins.py.rules.thresholds.file.sloc=900", "plugins.python.rules.thresholds.file.sloc=950"}, {}, {},
       "python", 950, CycleBudget::allow(1), "--config plugins.python.rules.thresholds.file.sloc=950", true},
      {"--config plugins.<lang> beside the files, no typed value for all",
       {"plugins.python.rules.cycles.mutual=3"}, {}, {}, "python", 500, CycleBudget::allow(3), ""},
      // Markdown's cycles, off in the built-in defaults.
      {"the defaults' Markdown table", {}, {}, {}, "md", 700, CycleBudget::off(), ""},
      {"--cycle-rule over the defaults' Markdown table", {}, {"mutual=0"}, {}, "md", 700,
       CycleBudget::allow(0), "--cycle-rule mutual=0"},
      {"Markdown's own value over --cycle-rule", {"plugins.md.rules.cycles.mutual=off"}, {"mutual=0"}, {}, "md", 700,
       CycleBudget::off(), "--config plugins.md.rules.cycles.mutual=off", true},
      {"Markdown's own value, by alias, over --config rules.…",
       {"rules.cycles.mutual=on", "plugins.markdown.rules.cycles.mutual=2"}, {}, {}, "md", 700,
       CycleBudget::allow(2), "--config plugins.markdown.rules.cycles.mutual=2", true},
      {"base takes every language's typed values only", {"plugins.python.rules.thresholds.file.sloc=900"},
       {"mutual=4"}, {"file.sloc=800"}, "base", 800, CycleBudget::allow(4), "--threshold file.sloc=800"},
  };
  // Each row loads from scratch and checks three things: the sloc limit, the `mutual` budget, and
  // which option set the named rule.
  for (const Case& c : cases) {
    auto loaded = load(c.config, {}, c.cycles, c.thresholds);
    ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error().message();
    auto settings = effective_lang_config(loaded->config, c.lang);
    ASSERT_TRUE(settings.ok()) << c.name << ": " << settings.error().message();
    const auto& limits = settings->rules.thresholds.file;
    const auto sloc = limits.find("sloc");
    // When no sloc limit is present, the result is compared as `nullopt`.
    EXPECT_EQ(sloc == limits.end() ? std::nullopt : std::optional<double>(sloc->second), c.sloc) << c.name;
    EXPECT_EQ(settings->rules.cycles.mutual, c.mutual) << c.name;
    // Markdown's sloc of 700 always comes from the base file, so its rows track `cycle.mutual`
    // instead.
    const std::string rule = std::string_view(c.lang) == "md" ? "cycle.mutual" : "threshold.file.sloc";
    // `rule_sources` pairs the typed command-line values with the rules the files set.
    // `rule_origin` then picks the source in force for one language and one rule.
    const RuleOrigin origin =
        rule_origin(rule_sources(loaded->config.plugins.typed, loaded->file_rules), c.lang, rule);
    EXPECT_EQ(origin.option, c.origin) << c.name;
    // `by` is checked only when an option set the value; rows where a file set it have an empty
    // origin.
    if (!c.origin.empty()) {
      EXPECT_EQ(origin.by == RuleSetBy::typed_for_language, c.one_language) << c.name;
    }
  }
}

TEST_F(Load, Refusals) {
  // One refusal case: the file's text, the cycle and threshold options, and the expected message.
  struct Row {
    const char* file;
    std::vector<std::string> cycles;
    std::vector<std::string> thresholds;
    std::string message;  // "{}" stands for the file's path
  };
  const Row rows[] = {
      {"plugin = \"rust\"\nversion = \"5.0\"", {}, {},
       "`plugin = \"x\"` is no longer supported; use `[plugins] enabled = [\"x\"]` instead (version 5.0 schema)"},
      {"version = \"5.0\"\n[output.json]\nformat = 1", {}, {},
       "applying project config over the built-in defaults: unknown field `format`, expected `path` or "
       "`enabled`\nin `output.json`"},
      {"version = \"5.0\"\n[plugins.rust.levels]\nfunctions = 1", {}, {},
       "building the effective config for language \"rust\": invalid type: integer `1`, expected a boolean\n"
       "in `levels.functions`"},
      {"[plugins.base.rules.thresholds.file]\nsloccc = 1", {}, {},
       "unknown threshold metric \"sloccc\" under [plugins.base]; expected a per-file metric (e.g. sloc, loc, "
       "cyclomatic, cognitive, hk, fan_in, fan_out, mi, volume, bugs) or a custom [plugins.base.metrics.sloccc]"},
      {"version = \"5.0\"\n[plugins.py.rules.thresholds.file]\nsloccc = 1", {}, {},
       "unknown threshold metric \"sloccc\" under [plugins.python]; expected a per-file metric (e.g. sloc, loc, "
       "cyclomatic, cognitive, hk, fan_in, fan_out, mi, volume, bugs) or a custom "
       "[plugins.python.metrics.sloccc] / [plugins.base.metrics.sloccc]"},
      {"version = \"5.0\"", {}, {"file.churn=3"},
       "unknown threshold metric \"churn\" given with --threshold; expected a per-file metric (e.g. sloc, loc, "
       "cyclomatic, cognitive, hk, fan_in, fan_out, mi, volume, bugs) or a custom [plugins.base.metrics.churn]"},
      {"version = \"5.0\"", {"both=on"}, {}, "unknown cycle kind \"both\"; expected mutual|chain"},
      // Tables that the plugin operations read: a wrong shape from the project
      // is a configuration error, whichever of the project's tables it is in;
      // one in [plugins.base] names the first plugin in registry order.
      {"version = \"5.0\"\n[plugins.python.edge_kinds]\nuses = 1", {}, {},
       "building the plugin table for language \"python\": [edge_kinds] shape: invalid type: integer `1`, "
       "expected struct EdgeKindSpec\nin `edge_kinds.uses`"},
      {"version = \"5.0\"\n[plugins.py.node_attributes.loc]\nlabel = \"Lines\"", {}, {},
       "building the plugin table for language \"python\": [node_attributes] shape: missing field `value_type`\n"
       "in `node_attributes.loc`"},
      {"version = \"5.0\"\n[plugins.base.specs]\nsloc = \"x\"", {}, {},
       "building the plugin table for language \"md\": [specs] shape: invalid type: string \"x\", expected struct "
       "SpecOverride\nin `specs.sloc`"},
      {"version = \"5.0\"\n[plugins.rust]\nunits = [\"fn\"]", {}, {},
       "building the plugin table for language \"rust\": [units] shape: invalid type: sequence, expected a map\n"
       "in `units`"},
      {"version = \"5.0\"\n[plugins.go.node_kinds.function]\nexternal = \"no\"", {}, {},
       "building the plugin table for language \"go\": [node_kinds] shape: invalid type: string \"no\", expected "
       "a boolean\nin `node_kinds.function.external`"},
      {"[output.json]\nenabled = true", {}, {},
       "config {} is missing the required `version`. Add `version = \"5.0\"` (the config-schema version this vorlix "
       "supports)."},
      {"version = \"5.1\"", {}, {},
       "config {} declares schema `version = \"5.1\"`, but this vorlix expects \"5.0\" — upgrade vorlix to a "
       "version that supports it."},
  };
  // Each row overwrites the same project file and loads with no explicit files.
  for (const Row& row : rows) {
    const fs::path file = write("project/vorlix.toml", row.file);
    std::string expected = row.message;
    // Only the first `{}` is replaced.
    if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, file.string());
    EXPECT_EQ(failure({}, row.cycles, row.thresholds), expected) << row.file;
  }
}

// A limit, an omit floor or a tier that is not a finite number could not be
// written into a snapshot and read back: every route that sets one refuses it
// while loading, naming the key.
TEST_F(Load, NonFiniteNumbersAreRefusedOnEveryRoute) {
  // The prefix of most messages: values for every language are checked as the base language's.
  const std::string base = "building the effective config for language \"base\": ";
  // Every route that overflows to positive infinity ends in this same message.
  const std::string inf_sloc = "invalid value: floating point `inf`, expected a finite number\nin `rules.thresholds.file.sloc`";
  struct Row {
    std::string file;
    std::vector<std::string> config;
    std::vector<std::string> thresholds;
    std::string message;
  };
  // Rows with an empty `file` still get a `version` line, which is prefixed below, so only the
  // options can fail.
  const Row rows[] = {
      {"", {}, {"file.sloc=inf"}, base + inf_sloc},
      {"", {}, {"file.sloc=-Infinity"},
       base + "invalid value: floating point `-inf`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"", {}, {"file.sloc=NaN"},
       base + "invalid value: floating point `NaN`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"", {}, {"file.sloc=1e400"}, base + inf_sloc},
      {"", {}, {"file.sloc=1e308K"}, base + inf_sloc},
      {"", {"rules.thresholds.file.sloc=inf"}, {},
       base + "invalid value: string \"inf\", expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"", {"rules.thresholds.file.sloc=1.0e400"}, {}, base + inf_sloc},
      {"", {"metrics.churn.formula_cel=sloc", "metrics.churn.omit_at=-1.0e400"}, {},
       base + "invalid value: floating point `-inf`, expected a finite number\nin `metrics.churn.omit_at`"},
      {"", {"plugins.go.metrics.churn.formula_cel=sloc", "plugins.go.metrics.churn.warning=1.0e999"}, {},
       "building the effective config for language \"go\": invalid value: floating point `inf`, expected a finite "
       "number\nin `metrics.churn.warning`"},
      {"[plugins.base.rules.thresholds.file]\nsloc = inf", {}, {}, base + inf_sloc},
      {"[plugins.base.rules.thresholds.file]\nsloc = \"5e308K\"", {}, {},
       base + "invalid value: string \"5e308K\", expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"[plugins.python.metrics.churn]\nformula_cel = \"sloc\"\nomit_at = nan", {}, {},
       "building the effective config for language \"python\": invalid value: floating point `NaN`, expected a "
       "finite number\nin `metrics.churn.omit_at`"},
      {"[plugins.python.node_attributes.loc]\nvalue_type = \"int\"\nomit_at = -inf", {}, {},
       "building the plugin table for language \"python\": [node_attributes] shape: invalid value: floating point "
       "`-inf`, expected a finite number\nin `node_attributes.loc.omit_at`"},
      {"[plugins.go.node_attributes.loc]\nvalue_type = \"int\"\nthresholds = { info = 1, warning = inf }", {}, {},
       "building the plugin table for language \"go\": [node_attributes] shape: invalid value: floating point "
       "`inf`, expected a finite number\nin `node_attributes.loc.thresholds.warning`"},
  };
  for (const Row& row : rows) {
    write("project/vorlix.toml", "version = \"5.0\"\n" + row.file);
    // The size of `config` is added to the output to tell apart rows that share an empty file.
    EXPECT_EQ(failure(row.config, {}, row.thresholds), row.message) << row.file << row.config.size();
  }
  // The same values, finite, load.
  write("project/vorlix.toml", R"(version = "5.0"
[plugins.base.metrics.churn]
formula_cel = "sloc"
omit_at = -1.5
warning = 1e300
[plugins.base.rules.thresholds.file]
sloc = 1.5e300
)");
  // Large, negative and suffixed values that stay finite load: -1e3K is -1e6, and 1.5e300 is below
  // the double limit.
  auto loaded = load({"rules.thresholds.file.hk=2.5"}, {}, {}, {"file.cognitive=-1e3K"});
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
}

TEST_F(Load, CustomMetricsAreThresholdKeys) {
  // The custom metric `churn` exists only under go, so go's own threshold on it is accepted.
  write("project/vorlix.toml", R"(version = "5.0"
[plugins.go.metrics.churn]
formula_cel = "sloc * 2.0"
[plugins.go.rules.thresholds.file]
churn = 10
)");
  EXPECT_TRUE(load().ok());
  // `--threshold` applies to every language, and base defines no `churn`, so the load is refused.
  auto with_base = load({}, {}, {}, {"file.churn=3"});
  ASSERT_FALSE(with_base.ok());
  EXPECT_NE(with_base.error().message().find("\"churn\" given with --threshold"), std::string::npos);
}

TEST_F(Load, WellShapedPluginTablesPass) {
  // The project's principles never reach a plugin table, and the plugins'
  // own keys pass through unchecked.
  write("project/vorlix.toml", R"(version = "5.0"
[plugins.base.principles.TEAM1]
prompt = "x"
[plugins.rust]
extensions = "not a list"
[plugins.rust.edge_kinds.uses]
flow = true
label = "uses"
[plugins.rust.specs.sloc]
description = "Production lines."
[plugins.rust.units]
default = "fn"
)");
  auto loaded = load();
  EXPECT_TRUE(loaded.ok()) << loaded.error().message();
}

// A name a project gives is an identifier: one that holds a control, a
// format or another hidden character is refused, named escaped, wherever
// the project gives it; a name in any script passes.
TEST_F(Load, NamesWithHiddenCharactersAreRefused) {
  // Each case gives a table holding a hidden character and the words the error must use to name
  // it, escaped.
  const struct {
    const char* table;
    const char* named;  // in the error
  } cases[] = {
      {"[plugins.base.metrics.\"ev\\u202eil\\u200b<b>\"]\nformula_cel = \"sloc\"\n",
       "the metric name \"ev\\u{202e}il\\u{200b}<b>\" under [plugins.base.metrics]"},
      {"[plugins.go.metrics.churn]\nformula_cel = \"sloc\"\ngroup = \"g\\u2066\"\n",
       "the metric group \"g\\u{2066}\" under [plugins.go.metrics.churn]"},
      {"[plugins.python.rules.checks.\"no\\tprint\"]\nwhen = \"true\"\nmessage = \"m\"\n",
       "the check rule name \"no\\tprint\" under [plugins.python.rules.checks]"},
      {"[plugins.python.rules.checks.big]\nwhen = \"true\"\nmessage = \"m\"\ngroup = \"LNT\\u00ad\"\n",
       "the check rule group \"LNT\\u{ad}\" under [plugins.python.rules.checks.big]"},
      {"[plugins.base.rules.defs]\n\"d\\u0085\" = \"1\"\n", "the definition name \"d\\u{85}\" under [plugins.base.rules.defs]"},
      {"[plugins.base.principles.\"SRP\\u200d\"]\nprompt = \"x\"\n",
       "the principle id \"SRP\\u{200d}\" under [plugins.base.principles]"},
      {"[plugins.rust.edge_kinds.\"uses\\u202e\"]\nflow = true\nlabel = \"uses\"\n",
       "the edge kind \"uses\\u{202e}\" under [plugins.rust.edge_kinds]"},
      {"[plugins.md.node_kinds.\"doc\\u0007\"]\nlabel = \"d\"\n",
       "the node kind \"doc\\u{7}\" under [plugins.md.node_kinds] holds a control, format or other hidden "
       "character (U+0007)"},
      // A joiner that writing keeps inside an emoji is not escaped where the
      // name is shown: its code point names it.
      {"[plugins.base.metrics.\"\U0001F468\u200d\U0001F469\"]\nformula_cel = \"sloc\"\n",
       "the metric name \"\U0001F468\u200d\U0001F469\" under [plugins.base.metrics] holds a control, format or "
       "other hidden character (U+200D)"},
  };
  // Each case must name where the name was given and contain the shared phrase.
  for (const auto& c : cases) {
    write("project/vorlix.toml", std::string("version = \"5.0\"\n") + c.table);
    const std::string message = failure();
    EXPECT_NE(message.find(c.named), std::string::npos) << c.table << "\n" << message;
    EXPECT_NE(message.find("holds a control, format or other hidden character"), std::string::npos) << message;
  }
  // Names in Latin, CJK or accented scripts carry no hidden characters, so they load.
  write("project/vorlix.toml", "version = \"5.0\"\n[plugins.base.metrics.\"größe_日本\"]\nformula_cel = \"sloc\"\n"
                               "[plugins.base.principles.\"ÉQUIPE\"]\nprompt = \"x\"\n");
  auto loaded = load();
  EXPECT_TRUE(loaded.ok()) << loaded.error().message();
}

TEST(SchemaVersion, ParseAndAdvice) {
  // A bare major reads as minor 0, and a leading `+` is accepted.
  EXPECT_EQ(parse_schema_version("5.0"), (std::pair<std::uint32_t, std::uint32_t>{5, 0}));
  EXPECT_EQ(parse_schema_version("5"), (std::pair<std::uint32_t, std::uint32_t>{5, 0}));
  // Components after the minor are ignored: "+6.1.9" reads as {6, 1}.
  EXPECT_EQ(parse_schema_version("+6.1.9"), (std::pair<std::uint32_t, std::uint32_t>{6, 1}));
  // Rejected: empty text, a missing minor after the dot, leading space, a minus sign, trailing
  // letters, and 4294967296, which is one more than the largest `uint32_t`.
  for (const char* text : {"x", "", "5.", " 5.0", "-5.0", "5.0x", "4294967296.0"}) {
    EXPECT_FALSE(parse_schema_version(text)) << text;
  }
  struct Row {
    const char* version;
    const char* advice;
  };
  // "5" and "5.00" parse to {5, 0} but are not written "5.0", and they get the same advice as text
  // that does not parse. An older version is told to migrate; a newer one to upgrade.
  for (const Row& row : {Row{"5", "migrate the config, or upgrade vorlix"},
                         Row{"5.00", "migrate the config, or upgrade vorlix"},
                         Row{"4.9", "migrate the config to the new schema"},
                         Row{"5.1", "upgrade vorlix to a version that supports it"},
                         Row{"6.0", "upgrade vorlix to a version that supports it"},
                         Row{"x", "migrate the config, or upgrade vorlix"}}) {
    auto checked = check_schema_version(std::string(row.version), "f.toml");
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message(), "config f.toml declares schema `version = \"" + std::string(row.version) +
                                             "\"`, but this vorlix expects \"5.0\" — " + row.advice + ".");
  }
  // Only the exact text "5.0" passes.
  EXPECT_TRUE(check_schema_version(std::string("5.0"), "f").ok());
}

}  // namespace
}  // namespace cli::config
