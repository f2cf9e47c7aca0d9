// The suggested configuration: cycle counts per kind and the worst file per
// metric, one language and several.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "cli/check/suggest.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/load.hpp"
#include "cli/check/tests/check_testing.hpp"
#include "platform/toml/document.hpp"

namespace {

using api::Direction;
using api::ValueType;
using check_testing::file_node;
using check_testing::metric_spec;
using cli::check::suggested_config;
using cli::config::CycleBudget;
using cli::config::RulesConfig;

// The text before a single language's blocks: the head line, the note on the version line, the
// cycles comment and the [plugins.base] cycles table.
constexpr std::string_view kHead =
    "\nCurrent config — copy the blocks below into vorlix.toml:\n"
    "# a new vorlix.toml also needs the line: version = \"5.0\"\n\n"
    "# cycles: max allowed count per kind (today's count — raise only to allow more; false = off)\n"
    "[plugins.base.rules.cycles]\n";
// Only the head line; with several languages each table then starts with its own cycles comment,
// as suggested_blocks builds it.
constexpr std::string_view kHeadLine =
    "\nCurrent config — copy the blocks below into vorlix.toml:\n"
    "# a new vorlix.toml also needs the line: version = \"5.0\"\n";
// Written after the cycles table even when no thresholds table follows.
constexpr std::string_view kThresholds = "\n# thresholds: the worst single file (max) per metric\n";

// Sets only the two cycle budgets; every other rule keeps RulesConfig's defaults.
RulesConfig budgets(CycleBudget mutual, CycleBudget chain) {
  RulesConfig rules;
  rules.cycles.mutual = mutual;
  rules.cycles.chain = chain;
  return rules;
}

graph::LevelGraph sample_level() {
  graph::LevelGraph level;
  level.node_attributes["sloc"] = metric_spec(ValueType::Int);
  level.node_attributes["cognitive"] = metric_spec();
  level.node_attributes["hk"] = metric_spec();
  level.node_attributes["mi"] = metric_spec(ValueType::Float, Direction::HigherBetter);
  level.node_attributes["fan_in"] = metric_spec(ValueType::Int);
  level.node_attributes["path"] = metric_spec(ValueType::Str);
  level.node_attributes["project_metric"] = metric_spec();  // not a file metric
  // Declared but set on no node, so it has no maximum and is not written.
  level.node_attributes["longest_name_metric"] = metric_spec();
  // sloc twice, mi which is higher-better, and unknown which has no attribute: only sloc and hk
  // come out of this list.
  level.ui.columns = {"sloc", "hk", "sloc", "mi", "unknown"};
  // Worst values: sloc 1500 (the external node's 1000000 does not count), cognitive 24.5 (b.py's
  // NaN does not count), hk 150000 (b.py's bool does not count), fan_in 0.4 over 0.
  level.nodes = {
      file_node("{target}/a.py", {{"sloc", std::int64_t{1500}}, {"cognitive", 24.5}, {"hk", 150000.0},
                                  {"mi", 99.0}, {"fan_in", 0.4}, {"project_metric", 50.0}}),
      file_node("{target}/b.py", {{"sloc", std::int64_t{999}}, {"cognitive", std::nan("")}, {"hk", true},
                                  {"fan_in", std::int64_t{0}}}),
      file_node("ext:os", {{"sloc", std::int64_t{1000000}}}, "external"),
  };
  // Two chain cycles and one mutual: these counts, 2 and 1, are written for any kind whose budget
  // is not off, whatever that budget allows today.
  level.cycles = {{"chain", {"a", "b", "c"}}, {"mutual", {"a", "b"}}, {"chain", {"d", "e", "f"}}};
  return level;
}

TEST(SuggestedConfig, OneLanguage) {
  std::map<std::string, graph::LanguageSnapshot> languages;
  languages.emplace("python", check_testing::language_with(sample_level()));
  const cli::check::RulesByLanguage rules = {{"python", budgets(CycleBudget::off(), CycleBudget::allow(0))}};
  // Each key is padded with spaces to 12 characters before "= ": "chain" (5 characters) gets 7
  // spaces.
  EXPECT_EQ(suggested_config(languages, rules),
            std::string(kHead) +
                "mutual      = false\n"
                "chain       = 2\n" +
                std::string(kThresholds) +
                "\n[plugins.base.rules.thresholds.file]\n"
                // The view's columns first, once each, then the other
                // metrics in key order, each rounded up (fan_in 0.4 reads
                // 1); mi (higher is better) and metrics outside the file
                // list are left out.
                "sloc        = 1_500\n"
                "hk          = 150_000\n"
                "cognitive   = 25\n"
                "fan_in      = 1\n");
}

TEST(SuggestedConfig, NoRulesNoFilesNoLevel) {
  auto level = sample_level();
  std::map<std::string, graph::LanguageSnapshot> languages;
  languages.emplace("python", check_testing::language_with(level));
  // Without rules both kinds read as off.
  EXPECT_TRUE(suggested_config(languages, {}).starts_with(std::string(kHead) + "mutual      = false\nchain       = false\n"));

  // Only external nodes: the output ends after the thresholds comment.
  level.nodes.erase(level.nodes.begin(), level.nodes.begin() + 2);
  languages["python"] = check_testing::language_with(level);
  // Budgets allowing 0 and 5 still give the counts 1 and 2: the allowance in force does not change
  // what is suggested.
  const cli::check::RulesByLanguage on = {{"python", budgets(CycleBudget::allow(0), CycleBudget::allow(5))}};
  EXPECT_EQ(suggested_config(languages, on),
            std::string(kHead) + "mutual      = 1\nchain       = 2\n" + std::string(kThresholds));

  // Every maximum is 0 (a negative value counts as 0): no thresholds block.
  level.nodes = {file_node("{target}/a.py", {{"sloc", std::int64_t{0}}, {"cognitive", -2.5}})};
  languages["python"] = check_testing::language_with(level);
  EXPECT_TRUE(suggested_config(languages, on).ends_with(std::string(kThresholds)));

  // No "files" level anywhere: nothing at all.
  languages["python"].graphs.clear();
  // An empty string: not even the head line is written when no language has a files level.
  EXPECT_EQ(suggested_config(languages, on), "");
}

// The two blocks of one language's table, after the head line.
std::string suggested_blocks(const std::string& table, const std::string& mutual, const std::string& chain,
                             const std::string& limits) {
  // Begins as the cycles part of kHead does, so kHeadLine followed by these blocks reads like one
  // language's output under a different table name.
  std::string out = "\n# cycles: max allowed count per kind (today's count — raise only to allow more; false = off)\n";
  out += "[plugins." + table + ".rules.cycles]\n";
  out += "mutual      = " + mutual + "\nchain       = " + chain + "\n" + std::string(kThresholds);
  // An empty limits string stands for a level with no positive maximum: no thresholds table,
  // though kThresholds is still written.
  if (!limits.empty()) out += "\n[plugins." + table + ".rules.thresholds.file]\n" + limits;
  return out;
}

// With several languages each one gets its own two blocks, in ascending
// language id, from its own "files" level and its own cycle budgets: no
// value or budget of one language reaches another. A single language with
// a "files" level keeps the [plugins.base] blocks.
TEST(SuggestedConfig, SeveralLanguages) {
  graph::LevelGraph go = sample_level();
  // Three mutual cycles and no chain: go's blocks read 3 and 0 whenever its budgets are on.
  go.cycles = {{"mutual", {"a", "b"}}, {"mutual", {"c", "d"}}, {"mutual", {"e", "f"}}};
  // fan_in is the only column, so go's limits start with fan_in 7, then cognitive and sloc in key
  // order; mi (higher-better) and hk (no value) are not written.
  go.ui.columns = {"fan_in"};
  go.nodes = {file_node("{target}/main.go", {{"sloc", std::int64_t{2000}}, {"cognitive", 3.0},
                                             {"fan_in", std::int64_t{7}}, {"mi", 150.0}})};
  graph::LevelGraph md;  // a level whose maxima would dwarf the others
  md.node_attributes["loc"] = metric_spec(ValueType::Int);
  md.nodes = {file_node("{target}/README.md", {{"loc", std::int64_t{1870}}})};
  md.cycles = {{"chain", {"x", "y", "z"}}};
  graph::LevelGraph bare;  // external nodes only: no thresholds block
  bare.nodes = {file_node("ext:os", {}, "external")};
  const graph::LevelGraph python = sample_level();

  // One snapshot per id; a null level gives an empty snapshot, that is a language without any
  // files level.
  const auto with = [](std::initializer_list<std::pair<const char*, const graph::LevelGraph*>> levels) {
    std::map<std::string, graph::LanguageSnapshot> languages;
    for (const auto& [id, level] : levels) {
      languages.emplace(id, level ? check_testing::language_with(*level) : graph::LanguageSnapshot{});
    }
    return languages;
  };
  const RulesConfig on = budgets(CycleBudget::allow(0), CycleBudget::allow(0));
  const RulesConfig off = budgets(CycleBudget::off(), CycleBudget::off());
  const std::string python_limits = "sloc        = 1_500\nhk          = 150_000\ncognitive   = 25\nfan_in      = 1\n";
  const std::string go_limits = "fan_in      = 7\ncognitive   = 3\nsloc        = 2_000\n";

  struct Case {
    const char* name;
    std::map<std::string, graph::LanguageSnapshot> languages;
    cli::check::RulesByLanguage rules;
    std::string expected;  // after the head line
  };
  // Tables come in ascending id order (md before ts, c before go) whatever the order of the rules;
  // a single language left with a level writes under base instead of its id.
  const Case cases[] = {
      {"each language its own level and budgets",
       with({{"go", &go}, {"python", &python}}),
       {{"go", on}, {"python", off}},
       suggested_blocks("go", "3", "0", go_limits) + suggested_blocks("python", "false", "false", python_limits)},
      {"a kind one language switches off stays on for the other",
       with({{"go", &go}, {"python", &python}}),
       {{"go", budgets(CycleBudget::off(), CycleBudget::allow(3))}, {"python", on}},
       suggested_blocks("go", "false", "0", go_limits) + suggested_blocks("python", "1", "2", python_limits)},
      {"Markdown's budgets and values stay in its own tables",
       with({{"md", &md}, {"ts", &go}}),
       {{"md", off}, {"ts", on}},
       suggested_blocks("md", "false", "false", "loc         = 1_870\n") + suggested_blocks("ts", "3", "0", go_limits)},
      {"Markdown gated by its own budgets",
       with({{"go", &go}, {"md", &md}}),
       {{"go", on}, {"md", budgets(CycleBudget::allow(0), CycleBudget::allow(4))}},
       suggested_blocks("go", "3", "0", go_limits) + suggested_blocks("md", "0", "1", "loc         = 1_870\n")},
      {"a level without internal nodes keeps its cycles block",
       with({{"c", &bare}, {"go", &go}}),
       {{"c", on}, {"go", on}},
       suggested_blocks("c", "0", "0", "") + suggested_blocks("go", "3", "0", go_limits)},
      {"a language without a files level is left out; one left is written under base",
       with({{"go", &go}, {"python", nullptr}}),
       {{"go", on}, {"python", off}},
       suggested_blocks("base", "3", "0", go_limits)},
      {"rules of a language without a level do not count",
       with({{"go", &go}}),
       {{"c", on}, {"go", off}},
       suggested_blocks("base", "false", "false", go_limits)},
      {"no rules for one language: both its kinds off",
       with({{"go", &go}, {"python", &python}}),
       {{"go", on}},
       suggested_blocks("go", "3", "0", go_limits) + suggested_blocks("python", "false", "false", python_limits)},
      {"no rules: both kinds off in every language",
       with({{"go", &go}, {"python", &python}}),
       {},
       suggested_blocks("go", "false", "false", go_limits) +
           suggested_blocks("python", "false", "false", python_limits)},
      {"a language id that is no bare key is quoted",
       with({{"go", &go}, {"my lang\"", &md}}),
       {{"go", on}},
       suggested_blocks("go", "3", "0", go_limits) +
           suggested_blocks("\"my lang\\\"\"", "false", "false", "loc         = 1_870\n")},
      {"a language id that would steer a terminal is written with escapes",
       with({{"go", &go}, {"py\x1b\xC2\x9b\u202Ethon\u200B\U000E0041\u00E9", &md}}),
       {{"go", on}},
       suggested_blocks("go", "3", "0", go_limits) +
           suggested_blocks("\"py\\u001B\\u009B\\u202Ethon\\u200B\\U000E0041\u00E9\"", "false", "false",
                            "loc         = 1_870\n")},
  };
  for (const Case& c : cases) {
    const std::string text = suggested_config(c.languages, c.rules);
    EXPECT_EQ(text, std::string(kHeadLine) + c.expected) << c.name;
    // The blocks, without the head line, are TOML.
    auto parsed = tomlio::parse(text.substr(std::min(text.size(), text.find("# cycles"))));
    ASSERT_TRUE(parsed.ok()) << c.name << "\n" << text;
  }
  // Neither language has a level, so the rules for go alone yield nothing.
  EXPECT_EQ(suggested_config(with({{"go", nullptr}, {"python", nullptr}}), {{"go", on}}), "");
  // The escaped language id reads back as the id itself.
  const std::string odd = "py\x1b\xC2\x9b\u202Ethon\u200B\U000E0041\u00E9";
  const std::string text = suggested_config(with({{"go", &go}, {odd.c_str(), &md}}), {{"go", on}});
  auto parsed = tomlio::parse(text.substr(std::min(text.size(), text.find("# cycles"))));
  ASSERT_TRUE(parsed.ok()) << text;
  const auto* plugins = (*parsed)["plugins"].as_table();
  ASSERT_NE(plugins, nullptr);
  // The escaped key reads back as the raw bytes of the id, so the escapes lose nothing.
  EXPECT_TRUE(plugins->contains(odd)) << text;
}

TEST(SuggestedConfig, LongKeysAndRounding) {
  graph::LevelGraph level;
  level.node_attributes["fan_out_external"] = metric_spec();
  level.node_attributes["span_sloc"] = metric_spec();
  // 2.5 rounds up to 3; the 16-character key is longer than the 12-column padding and is written
  // with no space before "=".
  level.nodes = {file_node("{target}/a.py", {{"fan_out_external", 2.5}, {"span_sloc", 1e30}})};
  std::map<std::string, graph::LanguageSnapshot> languages;
  languages.emplace("python", check_testing::language_with(level));
  // span_sloc's 1e30 is beyond any 64-bit integer, so its limit saturates at kMaxLimit, written as
  // 2^63 − 1, the largest value a TOML integer holds.
  const std::string text = suggested_config(languages, {});
  EXPECT_NE(text.find("\nfan_out_external= 3\n"), std::string::npos) << text;
  // No larger integer can be read back.
  EXPECT_NE(text.find("\nspan_sloc   = 9_223_372_036_854_775_807\n"), std::string::npos) << text;

  struct Case {
    double value;
    std::uint64_t limit;
  };
  // Rounded up: a limit below today's worst value would fail at once.
  const Case cases[] = {{0.0, 0},
                        {1e-9, 1},
                        {0.4, 1},
                        {0.5, 1},
                        {24.5, 25},
                        {24.49, 25},
                        {13.32, 14},
                        {13.0, 13},
                        {1500.0, 1500},
                        {-3.0, 0},
                        {9223372036854774784.0, 9223372036854774784u},  // the largest double below 2^63
                        {9223372036854775808.0, cli::check::kMaxLimit},
                        {1e30, cli::check::kMaxLimit},
                        {std::numeric_limits<double>::infinity(), cli::check::kMaxLimit},
                        {std::nan(""), 0}};
  // Zero stays 0 and a negative value or NaN gives 0; any positive fraction, even 1e-9, goes to
  // the next integer; 2^63 and above, infinity included, saturate at kMaxLimit.
  for (const Case& c : cases) EXPECT_EQ(cli::check::round_limit(c.value), c.limit) << c.value;
  // An underscore every three digits from the right, as TOML allows in integers; fewer than four
  // digits stay as they are.
  EXPECT_EQ(cli::check::group_digits(0), "0");
  EXPECT_EQ(cli::check::group_digits(999), "999");
  EXPECT_EQ(cli::check::group_digits(1500), "1_500");
  EXPECT_EQ(cli::check::group_digits(150000), "150_000");
  EXPECT_EQ(cli::check::group_digits(1234567), "1_234_567");
}

// Pasted back as the project's configuration, the blocks give each language
// they came from the same gate: its own cycle budgets (Markdown's, off by
// default, do not switch off the cycles Python has) and its own limits, the
// saturated one included; no limit of one language reaches another.
TEST(SuggestedConfig, BlocksReadBackAsTheSameGate) {
  graph::LevelGraph python = sample_level();
  python.node_attributes["span_sloc"] = metric_spec();
  // A file whose span_sloc saturates, to see that the capped limit also reads back.
  python.nodes.push_back(file_node("{target}/c.py", {{"span_sloc", 1e30}}));
  graph::LevelGraph md;
  md.node_attributes["loc"] = metric_spec(ValueType::Int);
  md.nodes = {file_node("{target}/README.md", {{"loc", std::int64_t{12}}})};
  std::map<std::string, graph::LanguageSnapshot> languages;
  languages.emplace("md", check_testing::language_with(md));
  languages.emplace("python", check_testing::language_with(python));
  const cli::check::RulesByLanguage rules = {
      {"md", budgets(CycleBudget::off(), CycleBudget::off())},
      {"python", budgets(CycleBudget::allow(0), CycleBudget::allow(0))}};

  const std::string text = suggested_config(languages, rules);
  // The head line is prose, so the file written below takes only the text from the first "#
  // cycles" on, after the version line the head asks for.
  const std::size_t at = text.find("# cycles");
  ASSERT_NE(at, std::string::npos) << text;
  // The process id keeps concurrent test runs from writing the same file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("vorlix-suggested-" + std::to_string(::getpid()) + ".toml");
  std::ofstream(file, std::ios::binary) << "version = \"5.0\"\n" << text.substr(at);
  const std::vector<std::string> args = {file.string()};
  auto loaded = cli::config::load_project_config(file.parent_path(), args, {}, {}, {});
  // Removed before the assertion, so a failed load does not leave the file behind.
  std::filesystem::remove(file);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message() << "\n" << text;

  auto python_settings = cli::config::effective_lang_config(loaded->config, "python");
  ASSERT_TRUE(python_settings.ok()) << python_settings.error().message();
  // The counts suggested for Python's kinds, 1 mutual and 2 chain, come back as its allowances.
  EXPECT_EQ(python_settings->rules.cycles.mutual, CycleBudget::allow(1)) << text;
  EXPECT_EQ(python_settings->rules.cycles.chain, CycleBudget::allow(2)) << text;
  // span_sloc reads back as 2^63 − 1, now a double; the other limits are the rounded-up maxima of
  // sample_level.
  const std::map<std::string, double> python_limits = {
      {"cognitive", 25}, {"fan_in", 1}, {"hk", 150000}, {"sloc", 1500}, {"span_sloc", 9223372036854775807.0}};
  EXPECT_EQ(python_settings->rules.thresholds.file, python_limits) << text;

  auto md_settings = cli::config::effective_lang_config(loaded->config, "md");
  ASSERT_TRUE(md_settings.ok()) << md_settings.error().message();
  // Markdown's kinds stay off, and that did not switch off Python's cycles checked above.
  EXPECT_EQ(md_settings->rules.cycles.mutual, CycleBudget::off()) << text;
  EXPECT_EQ(md_settings->rules.cycles.chain, CycleBudget::off()) << text;
  EXPECT_EQ(md_settings->rules.thresholds.file, (std::map<std::string, double>{{"loc", 12}})) << text;

  // A language of neither table keeps the defaults: both kinds on, no limit.
  auto go_settings = cli::config::effective_lang_config(loaded->config, "go");
  ASSERT_TRUE(go_settings.ok()) << go_settings.error().message();
  EXPECT_EQ(go_settings->rules.cycles.mutual, CycleBudget::allow(0)) << text;
  EXPECT_TRUE(go_settings->rules.thresholds.file.empty()) << text;
}

}  // namespace
