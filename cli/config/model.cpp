/*
 * Turns TOML tables into the configuration types and prepares tables for that step. Each
 * `toml_record` overload lists the keys one type accepts and refuses any other, and
 * `decode_config` and `decode_lang_config` run tomlio's decoder over those records. Before
 * decoding, `settings_sections` splits a table into the six language section keys and everything
 * else, and `normalize_test_spellings` folds an alternative spelling of `tests` into `tests`.
 * Separately, `embedded_defaults` parses the built-in defaults text, and `walk_options` turns the
 * ignore settings into directory-walk options.
 */
#include "cli/config/model.hpp"

#include <array>
#include <memory>

#include "platform/toml/document.hpp"
#include "plugin-api/texts.hpp"

namespace cli::config {

// Only the fields the walk uses are copied; `dev_only_crates` stays in the `IgnoreConfig`.
api::WalkOptions walk_options(const IgnoreConfig& ignore) {
  api::WalkOptions walk;
  walk.paths = ignore.paths;
  walk.tests = ignore.tests;
  walk.gitignore = ignore.gitignore;
  walk.ignore_files = ignore.ignore_files;
  walk.hidden = ignore.hidden;
  return walk;
}

// A parse failure goes to `api::embedded_fault` with the parser's message, since the defaults text
// ships inside the program rather than coming from the user.
toml::table embedded_defaults() {
  auto parsed = tomlio::parse(api::embedded_text(kDefaultsText));
  if (!parsed.ok()) api::embedded_fault("embedded defaults.toml parses as a table", parsed.error().message());
  return std::move(parsed).value();
}

namespace {

// The six keys that make up a language table (the fields of the `LangConfig` record), told apart
// from every other key by `is_lang_config_key`.
constexpr std::array<std::string_view, 6> kSectionKeys = {"ignore", "rules", "metrics", "levels", "report",
                                                         "principles"};
constexpr std::array<std::string_view, 2> kTestSpellings = {"test-modules", "test_modules"};

}  // namespace

bool is_lang_config_key(std::string_view key) {
  for (std::string_view section : kSectionKeys) {
    if (key == section) return true;
  }
  return false;
}

// With `keep` true only the section keys are copied out; with `keep` false only the others are.
// For example, `{ignore, rules, foo}` gives `{ignore, rules}` for true and `{foo}` for false.
toml::table settings_sections(const toml::table& table, bool keep) {
  toml::table out;
  for (const auto& [key, value] : table) {
    if (is_lang_config_key(key.str()) == keep) out.insert(key, value);
  }
  return out;
}

void normalize_test_spellings(toml::table& lang_table) {
  toml::table* ignore = lang_table["ignore"].as_table();
  if (!ignore) return;
  // Counts how many of the three spellings are present, and `other` records the alternative one.
  // Only a count of exactly one with a non-empty `other` is rewritten. `{test_modules = …}`
  // becomes `{tests = …}`. `{tests = …}` alone has an empty `other` and is left as it is. `{tests,
  // test-modules}` counts two and is left for the decoder to meet both.
  int spellings = ignore->contains("tests") ? 1 : 0;
  std::string_view other;
  for (std::string_view spelling : kTestSpellings) {
    if (ignore->contains(spelling)) {
      ++spellings;
      other = spelling;
    }
  }
  if (spellings != 1 || other.empty()) return;
  // The value is inserted before it is erased, because `get` returns a pointer into the table, and
  // erasing first would free what it points at.
  ignore->insert("tests", *ignore->get(other));
  ignore->erase(other);
}

// Each record is built once, on the first call, and kept in a function-local static. `aliases`
// applies to the `tests` field just before it, so the decoder also accepts either alternative
// spelling there.
const tomlio::Record<IgnoreConfig>& toml_record(tomlio::Tag<IgnoreConfig>) {
  static const auto record = tomlio::Record<IgnoreConfig>("IgnoreConfig", tomlio::UnknownKeys::Reject)
                                 .field("paths", &IgnoreConfig::paths)
                                 .field("tests", &IgnoreConfig::tests)
                                 .aliases({"test-modules", "test_modules"})
                                 .field("dev_only_crates", &IgnoreConfig::dev_only_crates)
                                 .field("gitignore", &IgnoreConfig::gitignore)
                                 .field("ignore_files", &IgnoreConfig::ignore_files)
                                 .field("hidden", &IgnoreConfig::hidden);
  return record;
}

const tomlio::Record<LevelsConfig>& toml_record(tomlio::Tag<LevelsConfig>) {
  static const auto record = tomlio::Record<LevelsConfig>("LevelsConfig", tomlio::UnknownKeys::Reject)
                                 .field("functions", &LevelsConfig::functions);
  return record;
}

const tomlio::Record<PrincipleDef>& toml_record(tomlio::Tag<PrincipleDef>) {
  static const auto record = tomlio::Record<PrincipleDef>("PrincipleDef", tomlio::UnknownKeys::Reject)
                                 .field("label", &PrincipleDef::label)
                                 .field("title", &PrincipleDef::title)
                                 .field("prompt", &PrincipleDef::prompt)
                                 .field("doc_url", &PrincipleDef::doc_url)
                                 .field("sort_metric", &PrincipleDef::sort_metric)
                                 .field("connections", &PrincipleDef::connections);
  return record;
}

const tomlio::Record<LangConfig>& toml_record(tomlio::Tag<LangConfig>) {
  static const auto record = tomlio::Record<LangConfig>("LangConfig", tomlio::UnknownKeys::Reject)
                                 .field("ignore", &LangConfig::ignore)
                                 .field("rules", &LangConfig::rules)
                                 .field("metrics", &LangConfig::metrics)
                                 .field("levels", &LangConfig::levels)
                                 .field("report", &LangConfig::report)
                                 .field("principles", &LangConfig::principles);
  return record;
}

const tomlio::Record<PluginsConfig>& toml_record(tomlio::Tag<PluginsConfig>) {
  // `rest` gathers every key other than `enabled` into `lang_tables`, so per-language tables under
  // `[plugins]` get past `Reject` rather than being refused as unknown.
  static const auto record = tomlio::Record<PluginsConfig>("PluginsConfig", tomlio::UnknownKeys::Reject)
                                 .field("enabled", &PluginsConfig::enabled)
                                 .rest(&PluginsConfig::lang_tables);
  return record;
}

const tomlio::Record<OutputArtifact>& toml_record(tomlio::Tag<OutputArtifact>) {
  static const auto record = tomlio::Record<OutputArtifact>("OutputArtifact", tomlio::UnknownKeys::Reject)
                                 .field("path", &OutputArtifact::path)
                                 .field("enabled", &OutputArtifact::enabled);
  return record;
}

const tomlio::Record<OutputConfig>& toml_record(tomlio::Tag<OutputConfig>) {
  static const auto record = tomlio::Record<OutputConfig>("OutputConfig", tomlio::UnknownKeys::Reject)
                                 .field("json", &OutputConfig::json)
                                 .field("html", &OutputConfig::html)
                                 .field("sarif", &OutputConfig::sarif)
                                 .field("codequality", &OutputConfig::codequality)
                                 .field("scorecard", &OutputConfig::scorecard);
  return record;
}

const tomlio::Record<TemplatesConfig>& toml_record(tomlio::Tag<TemplatesConfig>) {
  static const auto record = tomlio::Record<TemplatesConfig>("TemplatesConfig", tomlio::UnknownKeys::Reject)
                                 .field("languages", &TemplatesConfig::languages)
                                 .field("prompt", &TemplatesConfig::prompt);
  return record;
}

// The language sections are not fields here. A top-level table arrives with them split off, and
// they are decoded on their own through `decode_lang_config`.
const tomlio::Record<Config>& toml_record(tomlio::Tag<Config>) {
  static const auto record = tomlio::Record<Config>("Config", tomlio::UnknownKeys::Reject)
                                 .field("version", &Config::version)
                                 .field("plugins", &Config::plugins)
                                 .field("output", &Config::output)
                                 .field("templates", &Config::templates);
  return record;
}

error::Result<Config> decode_config(const toml::table& table) { return tomlio::decode<Config>(table); }

error::Result<LangConfig> decode_lang_config(const toml::table& table) { return tomlio::decode<LangConfig>(table); }

}  // namespace cli::config
