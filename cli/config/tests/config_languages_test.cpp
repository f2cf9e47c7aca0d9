/*
 * Tests language handling: resolving aliases, choosing languages from the command line, the
 * `[plugins] enabled` list or marker files in the tree, checking for extensions that more than one
 * language claims, and building each language's plugin table and effective settings from the
 * built-in defaults, `[plugins.base]` and `[plugins.<lang>]`. Configurations are built by merging
 * a TOML layer over `embedded_defaults()` and decoding the result, as a project file would be.
 * Detection tests use a fresh folder for each test and create marker files in it.
 */
#include "cli/config/languages.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "cli/config/tests/test_plugins.hpp"
#include "cli/language_list.hpp"
#include "platform/toml/document.hpp"
#include "plugin-api/merge.hpp"

namespace cli::config {
namespace {

class Languages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::register_test_plugins(); }

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vorlix-languages-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Creates an empty file; detection looks only at names, so no content is needed.
  void touch(const std::string& name) { std::ofstream(dir_ / name) << ""; }

  // The defaults with a project layer over them, decoded.
  static Config config_of(std::string_view layer) {
    auto table = tomlio::parse(layer);
    EXPECT_TRUE(table.ok());
    // The layer is merged over the defaults before decoding, so a partial layer decodes like a
    // project file.
    auto config = decode_config(api::deep_merge(embedded_defaults(), *table));
    EXPECT_TRUE(config.ok()) << config.error().message();
    // On failure the EXPECT above records the error, and an empty Config is returned so the test
    // can go on and report more.
    return config.ok() ? std::move(config).value() : Config{};
  }

  std::filesystem::path dir_;
};

TEST_F(Languages, AliasesAreExactAndUnknownNamesPassThrough) {
  struct Row {
    const char* name;
    const char* canonical;
  };
  for (const Row& row : {Row{"golang", "go"}, Row{"py", "python"}, Row{"javascript", "js"}, Row{"c++", "cpp"},
                         Row{"cxx", "cpp"}, Row{"c#", "csharp"}, Row{"rust", "rust"}, Row{"Go", "Go"},
                         Row{"cobol", "cobol"}, Row{"", ""}}) {
    // The match is exact and case-sensitive: `Go` is no alias and comes back unchanged, as do
    // `cobol` and the empty name.
    EXPECT_EQ(resolve_language_alias(row.name), row.canonical) << row.name;
  }
}

TEST_F(Languages, ListOfTheRegisteredLanguages) {
  EXPECT_EQ(cli::language_list(),
            "c, cpp (c++, cxx), csharp (cs, c#), go (golang), js (javascript), md (markdown), python (py), rust, ts "
            "(typescript)");
}

TEST_F(Languages, SelectionOrderAndPrecedence) {
  const PluginTables none;
  const api::WalkOptions walk;
  const std::vector<std::string> plugins_arg = {"golang", "py"};
  const std::vector<std::string> enabled = {"javascript"};
  // The command-line list wins over `enabled`; aliases are resolved and the given order is kept
  // (`golang`, `py` become `go`, `python`).
  EXPECT_EQ(select_languages(plugins_arg, enabled, none, dir_, walk, std::nullopt),
            (std::vector<std::string>{"go", "python"}));
  EXPECT_EQ(select_languages({}, enabled, none, dir_, walk, std::nullopt), std::vector<std::string>{"js"});
  const std::vector<std::string> rust = {"rust"};
  EXPECT_EQ(select_languages(rust, enabled, none, dir_, walk, std::nullopt), std::vector<std::string>{"rust"});
}

TEST_F(Languages, ALanguageNamedTwiceIsSelectedOnce) {
  const std::vector<std::string> twice = {"rust", "golang", "rust", "go"};
  // Duplicates are dropped after resolution, keeping each language at its first place: rust,
  // golang, rust, go gives rust, go.
  EXPECT_EQ(select_languages(twice, {}, {}, dir_, {}, std::nullopt), (std::vector<std::string>{"rust", "go"}));
  const std::vector<std::string> enabled = {"py", "python"};
  EXPECT_EQ(select_languages({}, enabled, {}, dir_, {}, std::nullopt), std::vector<std::string>{"python"});
  // So no language conflicts with itself over its extensions.
  const Config config = config_of("");
  const auto selected = select_languages(enabled, {}, {}, dir_, {}, std::nullopt);
  EXPECT_TRUE(check_extension_conflicts(selected, plugin_tables(config, selected)).ok());
}

TEST_F(Languages, DetectionIsSortedAndGivesEachPluginItsTable) {
  touch("go.mod");
  touch("Cargo.toml");
  touch("README.md");
  const Config config = config_of("");
  // The markers are created go.mod, Cargo.toml, README.md, yet the result is sorted by id: go, md,
  // rust.
  EXPECT_EQ(detect_languages(plugin_tables(config), dir_, {}), (std::vector<std::string>{"go", "md", "rust"}));
  // With neither a command-line list nor `enabled`, selection falls back to detection.
  EXPECT_EQ(select_languages({}, {}, plugin_tables(config), dir_, {}, std::nullopt),
            (std::vector<std::string>{"go", "md", "rust"}));
}

TEST_F(Languages, NoLanguageNotice) {
  EXPECT_EQ(no_language_notice("/p", std::nullopt),
            "notice: no supported language detected in /p; nothing to analyze\n  → or pin the language in config: "
            "create a `vorlix.toml` at the project root with:\n\tversion = \"5.0\"\n\t[plugins]\n\tenabled = [\"<name>\"]");
  EXPECT_EQ(no_language_notice("/p", std::string("/p/vorlix.toml")),
            "notice: no supported language detected in /p; nothing to analyze\n  → or pin the language in config: "
            "add `[plugins] enabled = [\"<name>\"]` to /p/vorlix.toml (run `vorlix docs` for a list of built-in plugins)");
  // An empty folder with nothing named selects no language.
  EXPECT_TRUE(select_languages({}, {}, {}, dir_, {}, std::nullopt).empty());
}

TEST_F(Languages, ExtensionConflictsNameEveryClaim) {
  // ts claims `.js` and `.ts`, and python claims `.ts`, so two extensions each have two claimants.
  const Config config = config_of("[plugins.ts]\nextensions = ['js', 'ts']\n[plugins.python]\nextensions = ['ts']");
  const std::vector<std::string> selected = {"js", "ts", "python"};
  auto conflict = check_extension_conflicts(selected, plugin_tables(config, selected));
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error().message(),
            "extension conflict between active plugins — a file would be analysed by multiple languages (breaking "
            "the one-file-one-language invariant):\n  .js claimed by: js, ts\n  .ts claimed by: ts, python\nFix: "
            "adjust `extensions` in `[plugins.<lang>]` or restrict `[plugins] enabled = [\"...\"]`.");
  const std::vector<std::string> apart = {"js", "python"};
  // Without ts, `.ts` is claimed only by python and `.js` only by js, so the check passes.
  EXPECT_TRUE(check_extension_conflicts(apart, plugin_tables(config, apart)).ok());
}

TEST_F(Languages, PluginTableAndSettingsSeeDifferentKeys) {
  const Config config = config_of(R"(
[plugins.base]
extensions_note = "shared"
[plugins.base.rules.cycles]
chain = 3
[plugins.rust]
extensions = ["rs"]
foo = 1
[plugins.rust.levels]
functions = true
[plugins.rust.principles.TEAM]
prompt = "p"
)");
  // The plugin table merges the built-in table, `[plugins.base]` and `[plugins.rust]`; keys the
  // plugin does not know, such as `foo` and `extensions_note`, are kept.
  const toml::table table = merged_plugin_table("rust", config.plugins.lang_tables);
  EXPECT_TRUE(table.contains("extensions"));
  EXPECT_TRUE(table.contains("foo"));
  EXPECT_TRUE(table.contains("marker"));  // the built-in layer
  EXPECT_EQ(table["extensions_note"].value_or(""), std::string("shared"));
  // Settings sections are taken out of the plugin's table; they reach the language only through
  // `effective_lang_config`.
  for (const char* section : {"rules", "ignore", "levels", "report", "metrics"}) {
    EXPECT_FALSE(table.contains(section)) << section;
  }
  // The plugin's own values for a settings key stay as built.
  EXPECT_EQ(*table["principles"].as_array(), *testing::TestPlugin("x", {}, {}, "m").config()["principles"].as_array());

  auto rust = effective_lang_config(config, "rust");
  ASSERT_TRUE(rust.ok()) << rust.error().message();
  EXPECT_TRUE(rust->levels.functions);
  EXPECT_EQ(rust->rules.cycles.chain, CycleBudget::allow(3));
  // `chain` comes from `[plugins.base]`; `mutual` is set nowhere in the layer and keeps
  // `allow(0)`.
  EXPECT_EQ(rust->rules.cycles.mutual, CycleBudget::allow(0));

  auto go = effective_lang_config(config, "go");
  ASSERT_TRUE(go.ok());
  // `levels.functions` was set only under rust, so go keeps false.
  EXPECT_FALSE(go->levels.functions);
  EXPECT_EQ(go->ignore, (IgnoreConfig{{}, true, false, true, true, true}));
  auto md = effective_lang_config(config, "md");
  ASSERT_TRUE(md.ok());
  // For md, both cycle budgets in the defaults are off.
  EXPECT_EQ(md->rules.cycles, (CycleRules{CycleBudget::off(), CycleBudget::off()}));

  // A table for an unknown name still gets the project layers.
  EXPECT_EQ(merged_plugin_table("cobol", config.plugins.lang_tables)["extensions_note"].value_or(""),
            std::string("shared"));
}

TEST_F(Languages, SettingsLayering) {
  const Config config = config_of(R"(
[plugins.base.ignore]
paths = ["gen/**"]
[plugins.base.principles.TEAM]
prompt = "p"
[plugins.python.ignore]
test_modules = false
paths = { add = ["build/**"] }
[plugins.go.ignore]
paths = ["vendor/**"]
[plugins.base.metrics.churn]
formula_cel = "sloc * 2.0"
label = "Churn"
[plugins.go.metrics.churn]
label = "Go churn"
)");
  auto python = effective_lang_config(config, "python");
  ASSERT_TRUE(python.ok()) << python.error().message();
  EXPECT_FALSE(python->ignore.tests);
  EXPECT_EQ(python->ignore.paths, (std::vector<std::string>{"gen/**", "build/**"}));
  auto go = effective_lang_config(config, "go");
  ASSERT_TRUE(go.ok());
  EXPECT_TRUE(go->ignore.tests);
  EXPECT_EQ(go->ignore.paths, std::vector<std::string>{"vendor/**"});
  // Metric tables merge key by key: the label comes from go and the formula from base.
  EXPECT_EQ(go->metrics.at("churn").label, "Go churn");
  EXPECT_EQ(go->metrics.at("churn").formula_cel, "sloc * 2.0");
  EXPECT_EQ(go->principles.at("TEAM").prompt, "p");
}

TEST_F(Languages, SettingsErrorsNameTheLanguage) {
  Config config = config_of("[plugins.rust.levels]\nfunctions = \"maybe\"");
  auto rust = effective_lang_config(config, "rust");
  ASSERT_FALSE(rust.ok());
  // The error names the language first, then the decoder's message and the path of the key.
  EXPECT_EQ(rust.error().message(),
            "building the effective config for language \"rust\": invalid type: string \"maybe\", expected a "
            "boolean\nin `levels.functions`");
  config = config_of("[plugins.python.ignore]\ntests = true\ntest-modules = false");
  // `test-modules` is read as `tests`, so giving both is reported as a duplicate; the last message
  // in the chain is the decoder's own.
  EXPECT_EQ(effective_lang_config(config, "python").error().chain().back(), "duplicate field `tests`\nin `ignore`");
}

TEST_F(Languages, MergePrinciples) {
  const std::vector<api::Principle> builtin = {
      {"SRP", "Single", "Single responsibility", "prompt", "https://x", "hk", {"in"}},
      {"OCP", "Open", "Open/closed", "p", std::nullopt, "sloc", {}},
  };
  std::map<std::string, PrincipleDef> defs;
  defs["SRP"].prompt = "mine";
  defs["TEAM2"].label = "Team two";
  defs["TEAM1"].sort_metric = "sloc";
  const auto merged = merge_principles(builtin, defs);
  ASSERT_EQ(merged.size(), 4u);
  // A definition replaces the built-in entry whole rather than per field: only `prompt` was set,
  // so label and title fall back to the id and the other fields are empty.
  EXPECT_EQ(merged[0], (api::Principle{"SRP", "SRP", "SRP", "mine", std::nullopt, "", {}}));
  EXPECT_EQ(merged[1].id, "OCP");
  // Built-in principles keep their order; new ones follow in the map's key order, so TEAM1 comes
  // before TEAM2.
  EXPECT_EQ(merged[2].id, "TEAM1");
  EXPECT_EQ(merged[3], (api::Principle{"TEAM2", "Team two", "TEAM2", "", std::nullopt, "", {}}));
}

}  // namespace
}  // namespace cli::config
