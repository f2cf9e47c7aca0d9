// The project configuration records, decoded by key name from the merged
// TOML table (embedded defaults, project files) once all layers are merged.
// Every record but `PluginsConfig` rejects a key it does not declare;
// `PluginsConfig` keeps every key other than `enabled` as a raw per-language
// table, whose six settings sections are decoded on demand into a
// `LangConfig` (see languages.hpp) and whose other keys configure the
// language plugin itself.
//
// Default values live in the embedded defaults text (defaults.toml); the
// initialisers below apply only to keys that text does not set.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config/rules.hpp"
#include "graph/builtin/definitions.hpp"
#include "platform/error/error.hpp"
#include "platform/toml/decode.hpp"
#include "plugin-api/plugin.hpp"

namespace cli::config {

// What leaves a language's graph (`paths`, `dev_only_crates`) and what its
// directory walk skips (`tests`, `gitignore`, `ignore_files`, `hidden`).
// `test-modules` and `test_modules` are other spellings of `tests`.
struct IgnoreConfig {
  std::vector<std::string> paths;
  bool tests = false;
  bool dev_only_crates = false;
  bool gitignore = false;
  bool ignore_files = false;
  bool hidden = false;

  friend bool operator==(const IgnoreConfig&, const IgnoreConfig&) = default;
};

// The walk options a plugin obeys, copied from an ignore section.
api::WalkOptions walk_options(const IgnoreConfig& ignore);

struct LevelsConfig {
  bool functions = false;  // also build the "functions" level

  friend bool operator==(const LevelsConfig&, const LevelsConfig&) = default;
};

// A principle as a project defines it; its key is the principle id.
struct PrincipleDef {
  std::optional<std::string> label;
  std::optional<std::string> title;
  std::string prompt;
  std::optional<std::string> doc_url;
  std::string sort_metric;
  std::vector<std::string> connections;

  friend bool operator==(const PrincipleDef&, const PrincipleDef&) = default;
};

// One language's settings: `[plugins.base]` with `[plugins.<lang>]` over it,
// restricted to the six section keys.
struct LangConfig {
  IgnoreConfig ignore;
  RulesConfig rules;
  std::map<std::string, graph::builtin::MetricDef> metrics;
  LevelsConfig levels;
  toml::table report;  // list patches, read by api::ReportOverride
  std::map<std::string, PrincipleDef> principles;

  friend bool operator==(const LangConfig&, const LangConfig&) = default;
};

// The gate rules typed on the command line for the run, kept apart from the
// tables of the files so that they rank above them: the command line over
// the files, and on the command line a value for one language over a value
// for every language, whatever their order. Not read from any file.
struct TypedRules {
  // The values for every language (`--cycle-rule`, `--threshold`,
  // `--config rules.…`, `--config plugins.base.rules.…`), as a settings
  // table whose one key is `rules`: laid over every language's tables.
  toml::table every;
  // The values for one language (`--config plugins.<lang>.rules.…`, the
  // language made canonical), laid over `every` for that language.
  std::map<std::string, toml::table> by_language;
  // The option that set each value, as typed ("--threshold file.loc=10"),
  // by the value's dotted key ("rules.thresholds.file.loc"); the last one
  // wins, as its value does.
  std::map<std::string, std::string> every_origin;
  std::map<std::string, std::map<std::string, std::string>> language_origin;

  friend bool operator==(const TypedRules&, const TypedRules&) = default;
};

struct PluginsConfig {
  std::vector<std::string> enabled;  // by name or alias; empty: detect
  // "base" and one table per language name (alias names are made canonical
  // by the loader).
  std::map<std::string, toml::table> lang_tables;
  // The gate rules typed for the run, over every table of `lang_tables`.
  TypedRules typed;

  friend bool operator==(const PluginsConfig&, const PluginsConfig&) = default;
};

// One artifact of `report`: a path template and an on/off switch.
struct OutputArtifact {
  std::optional<std::string> path;
  std::optional<bool> enabled;

  friend bool operator==(const OutputArtifact&, const OutputArtifact&) = default;
};

struct OutputConfig {
  OutputArtifact json;
  OutputArtifact html;
  OutputArtifact sarif;
  OutputArtifact codequality;
  OutputArtifact scorecard;

  friend bool operator==(const OutputConfig&, const OutputConfig&) = default;
};

struct TemplatesConfig {
  // Language → text id → text.
  std::map<std::string, std::map<std::string, std::string>> languages;
  // A Markdown file whose text replaces the built-in fix-prompt template.
  std::optional<std::string> prompt;

  friend bool operator==(const TemplatesConfig&, const TemplatesConfig&) = default;
};

struct Config {
  std::optional<std::string> version;
  PluginsConfig plugins;
  OutputConfig output;
  TemplatesConfig templates;

  friend bool operator==(const Config&, const Config&) = default;
};

// The key of the embedded project defaults.
inline constexpr std::string_view kDefaultsText = "cli/config/defaults.toml";

// The embedded project defaults as a table, parsed afresh on every call; a
// text that does not parse stops the program.
toml::table embedded_defaults();

// Whether a key of a language table is one of the six settings sections:
// ignore, rules, metrics, levels, report, principles.
bool is_lang_config_key(std::string_view key);

// `table` less (keep = false) or restricted to (keep = true) the six
// settings sections.
toml::table settings_sections(const toml::table& table, bool keep);

// Renames the other spellings of `tests` in the `ignore` section of a
// language table to `tests`, when the section uses exactly one spelling.
// A section that spells the field twice keeps both, so that decoding refuses
// it ("duplicate field `tests`").
void normalize_test_spellings(toml::table& lang_table);

error::Result<Config> decode_config(const toml::table& table);
error::Result<LangConfig> decode_lang_config(const toml::table& table);

// Decoding hooks (see platform/toml/decode.hpp).
const tomlio::Record<IgnoreConfig>& toml_record(tomlio::Tag<IgnoreConfig>);
const tomlio::Record<LevelsConfig>& toml_record(tomlio::Tag<LevelsConfig>);
const tomlio::Record<PrincipleDef>& toml_record(tomlio::Tag<PrincipleDef>);
const tomlio::Record<LangConfig>& toml_record(tomlio::Tag<LangConfig>);
const tomlio::Record<PluginsConfig>& toml_record(tomlio::Tag<PluginsConfig>);
const tomlio::Record<OutputArtifact>& toml_record(tomlio::Tag<OutputArtifact>);
const tomlio::Record<OutputConfig>& toml_record(tomlio::Tag<OutputConfig>);
const tomlio::Record<TemplatesConfig>& toml_record(tomlio::Tag<TemplatesConfig>);
const tomlio::Record<Config>& toml_record(tomlio::Tag<Config>);

}  // namespace cli::config
