/*
 * Checks how configuration tables decode into the typed model and how a language's table splits
 * into settings and the plugin's own keys. Most cases build a layer from TOML text and merge it
 * over the embedded defaults with api::deep_merge. They then decode the result with decode_config,
 * so a refusal is judged with the defaults beneath it, as a project's would be. Language settings
 * are decoded alone with decode_lang_config. Error messages are compared whole: the cause, then a
 * line naming the dotted path of the offending key.
 */
#include "cli/config/model.hpp"

#include <gtest/gtest.h>

#include "plugin-api/merge.hpp"
#include "platform/toml/document.hpp"

namespace cli::config {
namespace {

// A text that fails to parse is recorded as a test failure, yet an empty table comes back so the
// test still reaches its own assertions.
toml::table parse(std::string_view text) {
  auto table = tomlio::parse(text);
  EXPECT_TRUE(table.ok()) << text;
  return table.ok() ? std::move(table).value() : toml::table{};
}

// The embedded defaults with a project layer merged over them.
toml::table layered(std::string_view text) { return api::deep_merge(embedded_defaults(), parse(text)); }

// Pins what the embedded defaults decode to: no version and no enabled list. There are exactly two
// language tables, base and md. JSON and HTML are enabled, SARIF and code quality are off, and the
// scorecard goes to stdout with no switch of its own.
TEST(Defaults, EmbeddedTextDecodes) {
  auto config = decode_config(embedded_defaults());
  ASSERT_TRUE(config.ok()) << config.error().message();
  EXPECT_FALSE(config->version);
  EXPECT_TRUE(config->plugins.enabled.empty());
  ASSERT_EQ(config->plugins.lang_tables.size(), 2u);
  EXPECT_TRUE(config->plugins.lang_tables.contains("base"));
  EXPECT_TRUE(config->plugins.lang_tables.contains("md"));
  EXPECT_EQ(config->output.json, (OutputArtifact{".vorlix/{ts}-{git-hash-3}.json", true}));
  EXPECT_EQ(config->output.html, (OutputArtifact{".vorlix/{ts}-{git-hash-3}.html", true}));
  EXPECT_EQ(config->output.sarif, (OutputArtifact{".vorlix/{ts}-{git-hash-3}.sarif", false}));
  EXPECT_EQ(config->output.codequality, (OutputArtifact{".vorlix/{ts}-{git-hash-3}.codequality.json", false}));
  EXPECT_EQ(config->output.scorecard, (OutputArtifact{"stdout", std::nullopt}));
  EXPECT_EQ(config->templates, TemplatesConfig{});

  // Only the settings sections of the base table are decoded. The six IgnoreConfig fields are, in
  // order: paths, tests, dev-only crates, gitignore, ignore files and hidden, the same order the
  // walk_options test relies on.
  auto base = decode_lang_config(settings_sections(config->plugins.lang_tables.at("base"), true));
  ASSERT_TRUE(base.ok()) << base.error().message();
  EXPECT_EQ(base->ignore, (IgnoreConfig{{}, true, false, true, true, true}));
  // Both cycle rules are on with a budget of zero; the bare decode in RulesAndLimits shows the
  // struct's own default is off, so this comes from the embedded text.
  EXPECT_EQ(base->rules.cycles, (CycleRules{CycleBudget::allow(0), CycleBudget::allow(0)}));
  EXPECT_TRUE(base->rules.thresholds.file.empty());
  EXPECT_FALSE(base->levels.functions);
  EXPECT_TRUE(base->metrics.empty() && base->principles.empty() && base->report.empty());
}

// Each layer is merged over the defaults before decoding. A refusal inside a table ends with an
// `in` line giving the dotted path; an unknown top-level key has none. A key under [plugins] other
// than `enabled` is taken as a language table, which is why `enable` is told it should be a map.
TEST(Decoding, ConfigFailures) {
  struct Row {
    const char* layer;
    const char* message;
  };
  const Row rows[] = {
      {"[output.json]\ncolour = 'red'", "unknown field `colour`, expected `path` or `enabled`\nin `output.json`"},
      {"[output]\njson = 'out.json'", "invalid type: string \"out.json\", expected struct OutputArtifact\nin `output.json`"},
      {"version = 5.0", "invalid type: floating point `5.0`, expected a string\nin `version`"},
      {"[plugins]\nenable = ['rust']", "invalid type: sequence, expected a map\nin `plugins.enable`"},
      {"[templates]\nprompts = 'x'", "unknown field `prompts`, expected `languages` or `prompt`\nin `templates`"},
      {"[output]\npdf = {}",
       "unknown field `pdf`, expected one of `json`, `html`, `sarif`, `codequality`, `scorecard`\nin `output`"},
      {"colour = 1", "unknown field `colour`, expected one of `version`, `plugins`, `output`, `templates`"},
      {"[templates.languages]\nrust = 1", "invalid type: integer `1`, expected a map\nin `templates.languages.rust`"},
      {"[output.scorecard]\nenabled = 'yes'",
       "invalid type: string \"yes\", expected a boolean\nin `output.scorecard.enabled`"},
  };
  for (const Row& row : rows) {
    auto config = decode_config(layered(row.layer));
    ASSERT_FALSE(config.ok()) << row.layer;
    EXPECT_EQ(config.error().message(), row.message);
  }
  // Decoded without the defaults beneath, a list where the plugins table belongs is refused at
  // `plugins` itself.
  EXPECT_EQ(decode_config(parse("plugins = ['rust']")).error().message(),
            "invalid type: sequence, expected struct PluginsConfig\nin `plugins`");
  // A quoted version decodes, and template texts sit two levels deep: language, then ID.
  auto quoted = decode_config(layered("version = \"5.0\"\n[templates.languages.rust]\nintro = 'Hi'"));
  ASSERT_TRUE(quoted.ok());
  EXPECT_EQ(quoted->version, "5.0");
  EXPECT_EQ(quoted->templates.languages.at("rust").at("intro"), "Hi");
}

// The enabled list is kept apart from the language tables, and a language's table keeps keys the
// model does not know, such as `extensions` and `foo`.
TEST(Decoding, PluginTablesKeepEveryOtherKey) {
  auto config = decode_config(layered("[plugins]\nenabled = ['py']\n[plugins.rust]\nextensions = ['rs']\nfoo = 1"));
  ASSERT_TRUE(config.ok()) << config.error().message();
  EXPECT_EQ(config->plugins.enabled, std::vector<std::string>{"py"});
  EXPECT_TRUE(config->plugins.lang_tables.at("rust").contains("extensions"));
  // Settings decoding never sees the plugin's own keys.
  toml::table sections = settings_sections(config->plugins.lang_tables.at("rust"), true);
  EXPECT_TRUE(sections.empty());
  // An empty settings table decodes, so a plugin table holding only its own keys is never refused.
  EXPECT_TRUE(decode_lang_config(sections).ok());
}

// Settings are decoded from the row's table alone, without defaults. A cycle budget is a boolean
// or an integer from 0 to 4294967295, so -1, 2^32 and even 1.0 are refused. A limit is a number or
// a suffixed text; a date is refused with its text as the number that failed. `1e308K` overflows
// only once the suffix multiplies it and is refused like `inf`.
TEST(Decoding, LangConfigFailures) {
  struct Row {
    const char* table;
    const char* message;
  };
  const Row rows[] = {
      {"[levels]\nfunctions = 'yes'", "invalid type: string \"yes\", expected a boolean\nin `levels.functions`"},
      {"[levels]\nfiles = true", "unknown field `files`, expected `functions`\nin `levels`"},
      {"[ignore]\ntests = true\ntest-modules = false", "duplicate field `tests`\nin `ignore`"},
      {"[ignore]\nskip = true",
       "unknown field `skip`, expected one of `paths`, `test-modules`, `test_modules`, `tests`, `dev_only_crates`, "
       "`gitignore`, `ignore_files`, `hidden`\nin `ignore`"},
      {"[rules.cycles]\nmutual = -1", "cycle budget must be a non-negative integer\nin `rules.cycles.mutual`"},
      {"[rules.cycles]\nchain = 4294967296", "cycle budget must be a non-negative integer\nin `rules.cycles.chain`"},
      {"[rules.cycles]\nmutual = 'on'",
       "invalid type: string \"on\", expected a bool (on/off) or a non-negative integer (max allowed cycles)\n"
       "in `rules.cycles.mutual`"},
      {"[rules.cycles]\nmutual = 1.0",
       "invalid type: floating point `1.0`, expected a bool (on/off) or a non-negative integer (max allowed "
       "cycles)\nin `rules.cycles.mutual`"},
      {"[rules.cycles]\nfile = 1", "unknown field `file`, expected `mutual` or `chain`\nin `rules.cycles`"},
      {"[rules.thresholds]\nfunction = {}", "unknown field `function`, expected `file`\nin `rules.thresholds`"},
      {"[rules.thresholds]\nfile = 5",
       "invalid type: integer `5`, expected a table of `metric = limit` entries\nin `rules.thresholds.file`"},
      {"[rules.thresholds.file]\nsloc = true",
       "invalid type: boolean `true`, expected a number, or a string like \"5K\" / \"1.5M\"\n"
       "in `rules.thresholds.file.sloc`"},
      {"[rules.thresholds.file]\nsloc = '5KB'",
       "invalid number \"5KB\" (expected e.g. 500000, 5_000_000, 5K, 1.5M)\nin `rules.thresholds.file.sloc`"},
      {"[rules.thresholds.file]\nsloc = 1979-05-27",
       "invalid number \"1979-05-27\" (expected e.g. 500000, 5_000_000, 5K, 1.5M)\nin `rules.thresholds.file.sloc`"},
      // Limits, floors and tiers reach the snapshot, which holds only finite
      // numbers: every spelling of a non-finite value is refused by key.
      {"[rules.thresholds.file]\nsloc = inf",
       "invalid value: floating point `inf`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"[rules.thresholds.file]\nsloc = -inf",
       "invalid value: floating point `-inf`, expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"[rules.thresholds.file]\nhk = nan",
       "invalid value: floating point `NaN`, expected a finite number\nin `rules.thresholds.file.hk`"},
      {"[rules.thresholds.file]\nsloc = 'inf'",
       "invalid value: string \"inf\", expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"[rules.thresholds.file]\nsloc = 'NaN'",
       "invalid value: string \"NaN\", expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"[rules.thresholds.file]\nsloc = '1e400'",
       "invalid value: string \"1e400\", expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"[rules.thresholds.file]\nsloc = '1e308K'",
       "invalid value: string \"1e308K\", expected a finite number\nin `rules.thresholds.file.sloc`"},
      {"[metrics.churn]\nformula_cel = 'sloc'\nomit_at = inf",
       "invalid value: floating point `inf`, expected a finite number\nin `metrics.churn.omit_at`"},
      {"[metrics.churn]\nformula_cel = 'sloc'\nomit_at = nan",
       "invalid value: floating point `NaN`, expected a finite number\nin `metrics.churn.omit_at`"},
      {"[metrics.churn]\nformula_cel = 'sloc'\nwarning = -inf",
       "invalid value: floating point `-inf`, expected a finite number\nin `metrics.churn.warning`"},
      {"[metrics.churn]\nformula_cel = 'sloc'\ninfo = nan",
       "invalid value: floating point `NaN`, expected a finite number\nin `metrics.churn.info`"},
      {"[rules]\nlimits = {}",
       "unknown field `limits`, expected one of `cycles`, `thresholds`, `checks`, `defs`\nin `rules`"},
      {"[rules.checks.big]\nwhen = 'x'", "missing field `message`\nin `rules.checks.big`"},
      {"[metrics.churn]\nlabel = 'x'", "missing field `formula_cel`\nin `metrics.churn`"},
      {"[principles.SRP]\nprompt = 1", "invalid type: integer `1`, expected a string\nin `principles.SRP.prompt`"},
      {"report = []", "invalid type: sequence, expected a map\nin `report`"},
      {"ignore = 1", "invalid type: integer `1`, expected struct IgnoreConfig\nin `ignore`"},
  };
  for (const Row& row : rows) {
    auto config = decode_lang_config(parse(row.table));
    ASSERT_FALSE(config.ok()) << row.table;
    EXPECT_EQ(config.error().message(), row.message);
  }
}

// Mixed spellings of a limit all land as doubles: the integer 800, the float 800.0, and the text
// "1_5K", which reads as 15K and so 15000. A cycle budget of 3 allows three cycles, while false
// turns the rule off.
TEST(Decoding, RulesAndLimits) {
  auto config = decode_lang_config(parse(R"(
[rules.cycles]
mutual = 3
chain = false
[rules.thresholds.file]
sloc = 800
hk = 800.0
cognitive = "1_5K"
[rules.checks.big]
when = "sloc > 10.0"
message = "{name}"
[rules.defs]
large = "sloc > 100.0"
)"));
  ASSERT_TRUE(config.ok()) << config.error().message();
  EXPECT_EQ(config->rules.cycles.mutual, CycleBudget::allow(3));
  EXPECT_EQ(config->rules.cycles.chain, CycleBudget::off());
  EXPECT_EQ(config->rules.thresholds.file, (std::map<std::string, double>{{"cognitive", 15000}, {"hk", 800}, {"sloc", 800}}));
  EXPECT_EQ(config->rules.checks.at("big").message, "{name}");
  EXPECT_EQ(config->rules.defs.at("large"), "sloc > 100.0");

  // Both ends of the budget range are accepted: 0 and 4294967295, the largest 32-bit unsigned
  // value.
  auto budgets = decode_lang_config(parse("[rules.cycles]\nmutual = 0\nchain = 4294967295"));
  ASSERT_TRUE(budgets.ok());
  EXPECT_EQ(budgets->rules.cycles.mutual, CycleBudget::allow(0));
  EXPECT_EQ(budgets->rules.cycles.chain, CycleBudget::allow(4294967295u));

  // Without the embedded defaults every rule is off.
  auto bare = decode_lang_config(toml::table{});
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare->rules, RulesConfig{});
  EXPECT_EQ(bare->rules.cycles.mutual, CycleBudget::off());
}

// normalize_test_spellings renames a lone `test_modules` under [ignore] to `tests` and leaves
// other keys alone. With two spellings it changes nothing, so the decoder reports the duplicate
// `tests`. An `ignore` that is not a table is left as written.
TEST(Spellings, OneSpellingPerTableBecomesTests) {
  toml::table lang = parse("[ignore]\ntest_modules = false\nhidden = false");
  normalize_test_spellings(lang);
  EXPECT_EQ(lang, parse("[ignore]\ntests = false\nhidden = false"));

  toml::table twice = parse("[ignore]\ntest-modules = false\ntest_modules = true");
  const toml::table before = twice;
  normalize_test_spellings(twice);
  EXPECT_EQ(twice, before);
  EXPECT_EQ(decode_lang_config(twice).error().message(), "duplicate field `tests`\nin `ignore`");

  toml::table without_ignore = parse("ignore = 3");
  normalize_test_spellings(without_ignore);
  EXPECT_EQ(without_ignore, parse("ignore = 3"));
}

// is_lang_config_key matches the six section names exactly and case-sensitively, so `Rules`,
// `principle` and the empty key are not settings. settings_sections with true keeps those
// sections; with false it keeps everything else.
TEST(Keys, SettingsSections) {
  for (const char* key : {"ignore", "rules", "metrics", "levels", "report", "principles"}) {
    EXPECT_TRUE(is_lang_config_key(key)) << key;
  }
  for (const char* key : {"extensions", "aliases", "Rules", "principle", ""}) EXPECT_FALSE(is_lang_config_key(key)) << key;
  const toml::table table = parse("extensions = ['x']\n[rules]\n[report]\n[specs]");
  EXPECT_EQ(settings_sections(table, true), parse("[rules]\n[report]"));
  EXPECT_EQ(settings_sections(table, false), parse("extensions = ['x']\n[specs]"));
}

// Paths and the tests, gitignore, ignore-files and hidden switches carry over as given; dev-only
// crates, set true here, is not part of the walk.
TEST(WalkOptions, CopiesEverySwitchButDevOnlyCrates) {
  const IgnoreConfig ignore{{"gen/**"}, false, true, true, false, true};
  const api::WalkOptions walk = walk_options(ignore);
  EXPECT_EQ(walk.paths, std::vector<std::string>{"gen/**"});
  EXPECT_FALSE(walk.tests);
  EXPECT_TRUE(walk.gitignore);
  EXPECT_FALSE(walk.ignore_files);
  EXPECT_TRUE(walk.hidden);
}

}  // namespace
}  // namespace cli::config
