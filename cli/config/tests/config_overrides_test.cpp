/*
 * Exercises the two ways a run changes its configuration: apply_config_overrides for `--config
 * key=value` texts, and apply_rule_overrides for ignore globs, `--cycle-rule` and `--threshold`.
 * Settings land in config.plugins.lang_tables, with bare section keys under `base`. Gate rules
 * under `rules.` are kept apart in config.plugins.typed, for every language or per language, each
 * with the option text that set it. effective_lang_config then layers tables and typed values for
 * one language. Overrides apply in order, a later one replacing an earlier value, and a refusal
 * keeps the ones before it.
 */
#include "cli/config/overrides.hpp"

#include <map>

#include <gtest/gtest.h>

#include "cli/config/languages.hpp"
#include "cli/config/tests/test_plugins.hpp"

#include "platform/toml/document.hpp"
#include "platform/toml/key_depth.hpp"
#include "plugin-api/merge.hpp"

namespace cli::config {
namespace {

// Each case starts from freshly decoded embedded defaults, so no override leaks between rows.
Config defaults() {
  auto config = decode_config(embedded_defaults());
  EXPECT_TRUE(config.ok());
  return std::move(config).value();
}

toml::table parse_table(std::string_view text) {
  auto table = tomlio::parse(text);
  EXPECT_TRUE(table.ok()) << text;
  return std::move(table).value();
}

// The `[plugins.base]` table after the overrides, less what the defaults hold.
toml::table base_after(const std::vector<std::string>& overrides) {
  Config config = defaults();
  auto applied = apply_config_overrides(config, overrides);
  EXPECT_TRUE(applied.ok()) << applied.error().message();
  return config.plugins.lang_tables["base"];
}

// override_scalar reads an untyped value. Lowercase true/false/on/off become booleans, but "False"
// stays text. A plain signed decimal becomes an integer; underscores, or a value too large for 64
// bits, keep it text. A comma splits it into a trimmed list that keeps empty items. "1.5" and
// "1.e3" become floats while "1e3" stays text.
TEST(ConfigOverrides, ScalarReading) {
  struct Row {
    const char* value;
    const char* toml;  // the value as a TOML line "v = …"
  };
  const Row rows[] = {
      {"true", "v = true"},           {"on", "v = true"},           {"off", "v = false"},
      {"False", "v = 'False'"},       {"1_000", "v = '1_000'"},     {"1.5", "v = 1.5"},
      {"800", "v = 800"},             {"-3", "v = -3"},             {"+3", "v = 3"},
      {"a/**,b/**", "v = ['a/**', 'b/**']"}, {" x , ,y", "v = ['x', '', 'y']"}, {"v1.2", "v = 'v1.2'"},
      {"", "v = ''"},                 {"99999999999999999999", "v = '99999999999999999999'"},
      {"1e3", "v = '1e3'"},           {"1.e3", "v = 1000.0"},
  };
  for (const Row& row : rows) {
    toml::table got;
    // Wrapping the value in a one-key table lets it compare against the row's TOML line.
    got.insert("v", std::move(*override_scalar(row.value)));
    EXPECT_EQ(got, parse_table(row.toml)) << row.value;
  }
}

// Settings go into the plugin tables, but for the gate rules, which are
// kept apart as typed for every language (`rules.…`, `plugins.base.rules.…`)
// or for one (`plugins.<lang>.rules.…`), each with the option as typed.
TEST(ConfigOverrides, SettingsGoIntoThePluginTables) {
  const std::vector<std::string> overrides = {"ignore.test_modules=false",       "rules.cycles.mutual=off",
                                              "rules.thresholds.file.sloc=1_000", "rules.thresholds.file.hk=1.5",
                                              "levels.functions=on",             "ignore.paths=a/**,b/**",
                                              "report.columns=kind,sloc"};
  toml::table base = base_after(overrides);
  EXPECT_EQ(base["ignore"]["tests"].value<bool>(), false);
  EXPECT_FALSE(base["ignore"].as_table()->contains("test_modules"));
  // The defaults' rules stay as they were.
  EXPECT_EQ(base["rules"]["cycles"]["mutual"].value<bool>(), true);
  EXPECT_EQ(base["rules"]["cycles"]["chain"].value<bool>(), true);
  EXPECT_FALSE(base["rules"]["thresholds"]["file"]["sloc"]);
  EXPECT_EQ(base["levels"]["functions"].value<bool>(), true);
  {
    Config config = defaults();
    ASSERT_TRUE(apply_config_overrides(config, overrides).ok());
    const TypedRules& typed = config.plugins.typed;
    EXPECT_EQ(typed.every, parse_table("[rules.cycles]\nmutual = false\n"
                                       "[rules.thresholds.file]\nsloc = '1_000'\nhk = 1.5\n"));
    EXPECT_EQ(typed.every_origin,
              (std::map<std::string, std::string>{
                  {"rules.cycles.mutual", "--config rules.cycles.mutual=off"},
                  {"rules.thresholds.file.hk", "--config rules.thresholds.file.hk=1.5"},
                  {"rules.thresholds.file.sloc", "--config rules.thresholds.file.sloc=1_000"}}));
    EXPECT_TRUE(typed.by_language.empty());
  }
  EXPECT_EQ(*base["ignore"]["paths"].as_array(), *parse_table("a = ['a/**', 'b/**']")["a"].as_array());

  Config config = defaults();
  // A `plugins.<lang>.` prefix targets that language. The value splits at the first `=` only, so
  // `x=y` is the value. An empty key part between two dots becomes an empty-named table.
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{"plugins.base.ignore.hidden=false",
                                                                      "plugins.rust.ignore.paths=x=y",
                                                                      "plugins.py.a..b=1"})
                  .ok());
  EXPECT_EQ(config.plugins.lang_tables["base"]["ignore"]["hidden"].value<bool>(), false);
  // A text where the defaults hold a list is a list of that one text.
  EXPECT_EQ(*config.plugins.lang_tables["rust"]["ignore"]["paths"].as_array(), toml::array{"x=y"});
  EXPECT_EQ(config.plugins.lang_tables["py"]["a"][""]["b"].value<std::int64_t>(), 1);

  // `plugins.base.rules.` counts as rules for every language, while `plugins.go.rules.` is kept
  // for go alone. `rulesx` is not the `rules` section, so it stays in go's own table. typed.every
  // holds only chain because the earlier rule overrides went to another Config.
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{"plugins.base.rules.cycles.chain=2",
                                                                      "plugins.go.rules.thresholds.file.loc=9",
                                                                      "plugins.go.rulesx.y=1"})
                  .ok());
  const TypedRules& typed = config.plugins.typed;
  EXPECT_EQ(typed.every, parse_table("rules.cycles.chain = 2"));
  EXPECT_EQ(typed.by_language.at("go"), parse_table("rules.thresholds.file.loc = 9"));
  EXPECT_EQ(typed.language_origin.at("go").at("rules.thresholds.file.loc"),
            "--config plugins.go.rules.thresholds.file.loc=9");
  // The language's table is there, its typed rules apart from it.
  EXPECT_EQ(config.plugins.lang_tables.at("go"), parse_table("rulesx.y = 1"));
}

// A value written as TOML is read as TOML, never cut at its commas; a word
// where the layers below hold a list is a list of that word; a boolean or a
// number there is refused, naming the key.
TEST(ConfigOverrides, TomlValuesAndListKeys) {
  // Registers the test plugins so the cpp and c++ rows have languages behind them. A value
  // beginning with [, {, " or ' is parsed as TOML. Any other is split at commas only where a list
  // lies below: `extensions=cpp,h` splits, `marker=x` stays text, and an unknown key reads as a
  // scalar.
  testing::register_test_plugins();
  struct Row {
    const char* override;
    const char* table;  // the table of the language after it, as TOML
  };
  const Row rows[] = {
      {R"(plugins.cpp.extensions=["cpp","h"])", "extensions = ['cpp', 'h']"},
      {"plugins.cpp.extensions=['cpp', 'h']", "extensions = ['cpp', 'h']"},
      {R"(plugins.cpp.extensions= [ "c,pp" ] )", "extensions = ['c,pp']"},
      {"plugins.cpp.extensions=cpp,h", "extensions = ['cpp', 'h']"},
      {"plugins.cpp.extensions=cpp", "extensions = ['cpp']"},
      {R"(plugins.c++.extensions="a,b")", "extensions = ['a,b']"},
      {"plugins.cpp.extensions={ add = ['cu'] }", "extensions = { add = ['cu'] }"},
      {R"(plugins.cpp.marker="x,y")", "marker = 'x,y'"},
      {"plugins.cpp.marker=x", "marker = 'x'"},
      {"plugins.cpp.unheard=1", "unheard = 1"},
      {"plugins.cpp.unheard=[1, 2]", "unheard = [1, 2]"},
      {"plugins.cpp.ignore.paths=gen/**", "ignore.paths = ['gen/**']"},
      {R"(plugins.cpp.ignore.paths="[ab]*.c")", "ignore.paths = ['[ab]*.c']"},
  };
  for (const Row& row : rows) {
    Config config = defaults();
    auto applied = apply_config_overrides(config, std::vector<std::string>{row.override});
    ASSERT_TRUE(applied.ok()) << row.override << ": " << applied.error().message();
    // Rows for c++ touch that language's own table, apart from cpp's.
    const std::string lang = std::string_view(row.override).starts_with("plugins.c++") ? "c++" : "cpp";
    EXPECT_EQ(config.plugins.lang_tables[lang], parse_table(row.table)) << row.override;
  }
  // The sections of every language, into [plugins.base].
  EXPECT_EQ(*base_after({"ignore.paths=vendor/**"})["ignore"]["paths"].as_array(), toml::array{"vendor/**"});
  EXPECT_EQ(*base_after({R"(ignore.paths=["a/**", 'b,c'])"})["ignore"]["paths"].as_array(),
            (toml::array{"a/**", "b,c"}));
  EXPECT_EQ(base_after({"levels.functions=true"})["levels"]["functions"].value<bool>(), true);
  // A table is layered over the value there as a file's table would be: an
  // op-table edits the list, a table merges key by key.
  EXPECT_EQ(*base_after({R"(plugins.base.ignore.paths={ add = ["util/**"] })"})["ignore"]["paths"].as_array(),
            toml::array{"util/**"});
  EXPECT_EQ(*base_after({"ignore.paths=a/**", "ignore.paths={ add = ['b/**'], remove = ['a/**'] }",
                         "plugins.base.ignore.paths={ prepend = ['c/**'] }"})["ignore"]["paths"]
                 .as_array(),
            (toml::array{"c/**", "b/**"}));
  {
    // A table value merges key by key: hidden turns false while the defaults' tests stays true.
    toml::table ignore = *base_after({"plugins.base.ignore={ hidden = false }"})["ignore"].as_table();
    EXPECT_EQ(ignore["hidden"].value<bool>(), false);
    EXPECT_EQ(ignore["tests"].value<bool>(), true);
  }
  // The enabled list, and the keys that take a text.
  Config config = defaults();
  // Quoted values for text keys keep their commas, and `[x].html`, being no TOML value, is still
  // taken as text for output.html.path.
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{R"(plugins=["rust", "go"])",
                                                                      R"(output.json.path="a,b.json")",
                                                                      "templates.prompt='p.md'",
                                                                      "output.html.path=[x].html"})
                  .ok());
  EXPECT_EQ(config.plugins.enabled, (std::vector<std::string>{"rust", "go"}));
  EXPECT_EQ(config.output.json.path, "a,b.json");
  EXPECT_EQ(config.templates.prompt, "p.md");
  EXPECT_EQ(config.output.html.path, "[x].html");
  // A single text for plugins.enabled becomes a one-name list, replacing the two set before.
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{"plugins.enabled='py'"}).ok());
  EXPECT_EQ(config.plugins.enabled, std::vector<std::string>{"py"});

  struct Refusal {
    const char* override;
    const char* message;
  };
  // Each message is checked as a prefix. A boolean or number where a list lies below is refused,
  // naming the key. An unclosed list, a multi-line value, a non-text list item and text after a
  // quoted value are refused, echoing the override with its newline escaped. A glob starting with
  // [ must be quoted.
  const Refusal refusals[] = {
      {"plugins.cpp.extensions=true",
       "--config plugins.cpp.extensions takes a list (plugins.cpp.extensions=a,b or "
       "plugins.cpp.extensions=[\"a\", \"b\"]), not a boolean"},
      {"plugins.base.extensions=3", "--config plugins.base.extensions takes a list"},
      {"ignore.paths=1.5", "--config ignore.paths takes a list"},
      {R"(plugins.cpp.extensions=["cpp","h")", "--config plugins.cpp.extensions=[\"cpp\",\"h\": a value that starts "
                                               "with [, {, \" or ' is read as TOML, and this one is no TOML value ("},
      {"ignore.paths=[ab]*.c", "--config ignore.paths=[ab]*.c: a value that starts with [, {, \" or ' is read as TOML"},
      {"plugins.cpp.x=\"a\"\ny = 2", "--config plugins.cpp.x=\"a\"\\ny = 2: a value that starts with"},
      {"plugins=[1]", "--config plugins takes a list of language names"},
      {"output.json.path='a' 'b'", "--config output.json.path='a' 'b': a value that starts with"},
      {"templates.prompt=\"1\"x", "--config templates.prompt=\"1\"x: a value that starts with"},
  };
  for (const Refusal& row : refusals) {
    Config refused = defaults();
    auto applied = apply_config_overrides(refused, std::vector<std::string>{row.override});
    ASSERT_FALSE(applied.ok()) << row.override;
    EXPECT_EQ(applied.error().message().rfind(row.message, 0), 0u) << applied.error().message();
  }
}

// Typed fields take their values directly: on/off for enabled, text for paths and prompts. The
// enabled list drops the empty item after a trailing comma, unlike scalar reading. Under
// templates.languages.rust the ID is everything after the language, dots included, and the value
// splits at the first `=` only.
TEST(ConfigOverrides, TypedFields) {
  Config config = defaults();
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{
                                                 "output.json.enabled=off", "output.html.path=out/{ts}.html",
                                                 "templates.prompt=p.md", "plugins=rust, go,",
                                                 "templates.languages.rust.intro.v2=Hello=you"})
                  .ok());
  EXPECT_EQ(config.output.json.enabled, false);
  EXPECT_EQ(config.output.html.path, "out/{ts}.html");
  EXPECT_EQ(config.templates.prompt, "p.md");
  EXPECT_EQ(config.plugins.enabled, (std::vector<std::string>{"rust", "go"}));
  EXPECT_EQ(config.templates.languages.at("rust").at("intro.v2"), "Hello=you");
  // An empty value empties the enabled list.
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{"plugins.enabled="}).ok());
  EXPECT_TRUE(config.plugins.enabled.empty());
}

// Only known keys are accepted: output.sarif.enabled and version are unknown here, and plugins or
// templates keys need their full shape. Each row follows a good override to show a refusal keeps
// what was applied before it.
TEST(ConfigOverrides, Refusals) {
  struct Row {
    const char* override;
    const char* message;
  };
  const Row rows[] = {
      {"output.sarif.enabled=on", "unknown config key \"output.sarif.enabled\""},
      {"version=5.0", "unknown config key \"version\""},
      {"colour.x=1", "unknown config key \"colour.x\""},
      {"output.json.enabled=yes", "expected on|off, got \"yes\""},
      {"plugins.rust=1", "--config plugins key must be plugins.<lang>.<path>, got: plugins.rust"},
      {"templates.languages.rust=x", "--config templates key must be templates.languages.<lang>.<ID>, got: "
                                     "templates.languages.rust"},
  };
  for (const Row& row : rows) {
    Config config = defaults();
    auto applied = apply_config_overrides(config, std::vector<std::string>{"output.json.path=kept", row.override});
    ASSERT_FALSE(applied.ok()) << row.override;
    EXPECT_EQ(applied.error().message(), row.message);
    EXPECT_EQ(config.output.json.path, "kept");  // the ones before it stay applied
  }
}

// A key's parts become nested tables, bounded as a configuration file's
// keys are: counted from the root, so a key under [plugins.base] starts two
// levels down. Tens of thousands of parts once exhausted the stack.
TEST(ConfigOverrides, DeepKeysAreRefused) {
  const auto key = [](std::string head, std::size_t parts) {
    for (std::size_t i = 1; i < parts; ++i) head += ".a";
    return head;
  };
  const std::size_t limit = tomlio::kMaxKeyDepth;
  struct Row {
    std::string override;
    bool accepted;
  };
  const Row rows[] = {
      {key("rules", limit - 2) + "=1", true},
      {key("rules", limit - 1) + "=1", false},
      {key("plugins.python", limit - 1) + "=1", true},
      {key("plugins.python", limit) + "=1", false},
      {key("levels", 65'000) + "=1", false},
  };
  for (const Row& row : rows) {
    Config config = defaults();
    auto applied = apply_config_overrides(config, std::vector<std::string>{row.override});
    EXPECT_EQ(applied.ok(), row.accepted) << row.override.size();
    // Message checks apply only to rows refused as expected.
    if (row.accepted || applied.ok()) continue;
    const std::string head = "--config key nested more than " + std::to_string(limit) + " levels deep: ";
    const std::string shown = row.override.substr(0, row.override.find('='));
    // The message shows the key before `=`, cut to 79 characters and an ellipsis when it is longer
    // than 80.
    EXPECT_EQ(applied.error().message(), head + (shown.size() <= 80 ? shown : shown.substr(0, 79) + "…"));
  }
}

// apply_rule_overrides takes ignore globs, cycle rules and thresholds. chain=0 is stored as true,
// on with nothing allowed, while mutual=3 stays an integer. 1.5M is stored as the integer 1500000,
// while 800.5 and 1e30, which no 64-bit integer holds, stay floats.
TEST(RuleOverrides, CycleRulesAndThresholds) {
  Config config = defaults();
  ASSERT_TRUE(apply_rule_overrides(config, std::vector<std::string>{"gen/**"}, std::vector<std::string>{"chain=0", "mutual=3"},
                                   std::vector<std::string>{"file.hk=1.5M", "file.sloc=800.5", "file.big=1e30"})
                  .ok());
  toml::table& typed = config.plugins.typed.every;
  EXPECT_EQ(typed["rules"]["cycles"]["chain"].value<bool>(), true);
  EXPECT_TRUE(typed["rules"]["cycles"]["mutual"].is_integer());
  EXPECT_EQ(typed["rules"]["cycles"]["mutual"].value<std::int64_t>(), 3);
  EXPECT_TRUE(typed["rules"]["thresholds"]["file"]["hk"].is_integer());
  EXPECT_EQ(typed["rules"]["thresholds"]["file"]["hk"].value<std::int64_t>(), 1500000);
  EXPECT_EQ(typed["rules"]["thresholds"]["file"]["sloc"].value<double>(), 800.5);
  EXPECT_TRUE(typed["rules"]["thresholds"]["file"]["big"].is_floating_point());
  // Globs still extend the base list, which a language's own list replaces.
  toml::table& base = config.plugins.lang_tables["base"];
  EXPECT_EQ(*base["ignore"]["paths"].as_array(), *parse_table("a = ['gen/**']")["a"].as_array());
  // The base table's own cycle rule is left as the defaults wrote it.
  EXPECT_FALSE(base["rules"]["cycles"]["mutual"].is_integer());
  // The files' tables keep what they say; md's cycles stay off there.
  EXPECT_EQ(config.plugins.lang_tables["md"]["rules"]["cycles"]["mutual"].value<bool>(), false);
  // Each value names its option as typed; a later one for the same key
  // names its own.
  EXPECT_EQ(config.plugins.typed.every_origin.at("rules.cycles.mutual"), "--cycle-rule mutual=3");
  EXPECT_EQ(config.plugins.typed.every_origin.at("rules.thresholds.file.hk"), "--threshold file.hk=1.5M");
  // With no globs or thresholds given, only mutual's value and origin change.
  ASSERT_TRUE(apply_rule_overrides(config, {}, std::vector<std::string>{"mutual=off"}, {}).ok());
  EXPECT_EQ(config.plugins.typed.every_origin.at("rules.cycles.mutual"), "--cycle-rule mutual=off");
}

// A value typed for the run wins over every table that sets the same key:
// [plugins.base], a language's own table (such as the per-language blocks
// `--suggest-config` prints, or md's cycles, off by default), but not over
// an inline `--config` value for that language; keys it does not name keep
// the tables' values. With no value typed the tables decide.
TEST(RuleOverrides, TypedValuesWinOverEveryLanguageTable) {
  const auto settings = [](std::vector<std::string> inline_overrides, std::vector<std::string> cycle_rules,
                           std::vector<std::string> thresholds, std::string_view lang) {
    Config config = defaults();
    // Python's table sets every rule so each case can tell which layer a value came from.
    config.plugins.lang_tables["python"] = parse_table(R"(
[rules.cycles]
mutual = 1
chain = 2
[rules.thresholds.file]
sloc = 500
hk = 9000
)");
    EXPECT_TRUE(apply_config_overrides(config, inline_overrides).ok());
    EXPECT_TRUE(apply_rule_overrides(config, {}, cycle_rules, thresholds).ok());
    // effective_lang_config layers everything for one language and decodes it; only the rules are
    // returned.
    auto decoded = effective_lang_config(config, lang);
    EXPECT_TRUE(decoded.ok()) << decoded.error().message();
    return std::move(decoded).value().rules;
  };
  struct Case {
    const char* name;
    std::vector<std::string> inline_overrides;
    std::vector<std::string> cycle_rules;
    std::vector<std::string> thresholds;
    const char* lang;
    CycleRules cycles;
    std::map<std::string, double> limits;
  };
  const Case cases[] = {
      {"the language's table alone", {}, {}, {}, "python", {CycleBudget::allow(1), CycleBudget::allow(2)},
       {{"sloc", 500}, {"hk", 9000}}},
      {"typed values over the language's table", {}, {"mutual=0"}, {"file.sloc=1"}, "python",
       {CycleBudget::allow(0), CycleBudget::allow(2)}, {{"sloc", 1}, {"hk", 9000}}},
      {"under an inline value for the language", {"plugins.python.rules.thresholds.file.sloc=900"}, {"chain=off"},
       {"file.sloc=800"}, "python", {CycleBudget::allow(1), CycleBudget::off()}, {{"sloc", 900}, {"hk", 9000}}},
      {"over md's cycles, off in the defaults", {}, {"mutual=on", "chain=4"}, {}, "md",
       {CycleBudget::allow(0), CycleBudget::allow(4)}, {}},
      {"md without a typed value", {}, {}, {}, "md", {CycleBudget::off(), CycleBudget::off()}, {}},
      {"a language without a table of its own", {"rules.cycles.mutual=off"}, {"mutual=2"}, {"file.loc=7"}, "go",
       {CycleBudget::allow(2), CycleBudget::allow(0)}, {{"loc", 7}}},
      {"base", {}, {"mutual=2"}, {"file.loc=7"}, "base", {CycleBudget::allow(2), CycleBudget::allow(0)},
       {{"loc", 7}}},
  };
  for (const Case& c : cases) {
    const RulesConfig rules = settings(c.inline_overrides, c.cycle_rules, c.thresholds, c.lang);
    EXPECT_EQ(rules.cycles, c.cycles) << c.name;
    EXPECT_EQ(rules.thresholds.file, c.limits) << c.name;
  }
}

// Globs append after paths already set: a,b, then c,d.
TEST(RuleOverrides, IgnoreGlobsAppend) {
  Config config = defaults();
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{"ignore.paths=a,b"}).ok());
  ASSERT_TRUE(apply_rule_overrides(config, std::vector<std::string>{"c", "d"}, {}, {}).ok());
  EXPECT_EQ(*config.plugins.lang_tables["base"]["ignore"]["paths"].as_array(),
            *parse_table("a = ['a', 'b', 'c', 'd']")["a"].as_array());
  // One word is a list of one glob, which the globs join.
  config = defaults();
  ASSERT_TRUE(apply_config_overrides(config, std::vector<std::string>{"ignore.paths=solo"}).ok());
  ASSERT_TRUE(apply_rule_overrides(config, std::vector<std::string>{"c"}, {}, {}).ok());
  EXPECT_EQ(*config.plugins.lang_tables["base"]["ignore"]["paths"].as_array(),
            *parse_table("a = ['solo', 'c']")["a"].as_array());
  // A text that is no list, as a file may write it, is replaced.
  config = defaults();
  config.plugins.lang_tables["base"]["ignore"].as_table()->insert_or_assign("paths", "solo");
  ASSERT_TRUE(apply_rule_overrides(config, std::vector<std::string>{"c"}, {}, {}).ok());
  EXPECT_EQ(*config.plugins.lang_tables["base"]["ignore"]["paths"].as_array(),
            *parse_table("a = ['c']")["a"].as_array());
}

// Each refusal's chain runs from the outermost message to the parse cause, whose texts are those
// of parse_u32 and parse_limit. The value is checked before the kind, so both=x fails on its value
// while both=on names the unknown kind. A threshold key must be exactly file.METRIC.
TEST(RuleOverrides, Refusals) {
  struct Row {
    std::vector<std::string> cycle_rules;
    std::vector<std::string> thresholds;
    std::vector<std::string> chain;
  };
  const Row rows[] = {
      {{"mutual"}, {}, {"--cycle-rule must be key=value, got: mutual"}},
      {{"mutual=-1"},
       {},
       {"cycle rule must be on|off or a non-negative integer, got \"-1\"", "invalid digit found in string"}},
      {{"mutual="},
       {},
       {"cycle rule must be on|off or a non-negative integer, got \"\"", "cannot parse integer from empty string"}},
      {{"chain=4294967296"},
       {},
       {"cycle rule must be on|off or a non-negative integer, got \"4294967296\"",
        "number too large to fit in target type"}},
      {{"both=on"}, {}, {"unknown cycle kind \"both\"; expected mutual|chain"}},
      {{"both=x"}, {}, {"cycle rule must be on|off or a non-negative integer, got \"x\"", "invalid digit found in string"}},
      {{}, {"file.sloc"}, {"--threshold must be key=value, got: file.sloc"}},
      {{}, {"sloc=800"}, {"threshold must be file.METRIC, got: sloc"}},
      {{}, {"file.a.b=800"}, {"threshold must be file.METRIC, got: file.a.b"}},
      {{}, {"dir.sloc=800"}, {"unknown threshold scope \"dir\"; the only scope is `file`"}},
      {{},
       {"file.hk=5KB"},
       {"in --threshold file.hk=5KB", "invalid number \"5KB\" (expected e.g. 500000, 5_000_000, 5K, 1.5M)",
        "invalid float literal"}},
  };
  for (const Row& row : rows) {
    Config config = defaults();
    auto applied = apply_rule_overrides(config, {}, row.cycle_rules, row.thresholds);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error().chain(), row.chain);
  }
}

}  // namespace
}  // namespace cli::config
