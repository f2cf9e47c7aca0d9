// Where the value in force of a gate rule was set: typed on the command
// line, in a table of the project's configuration file, or by the built-in
// defaults. The gate's texts read it to tell a reader where a rule comes
// from and where a change to it takes effect.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config/model.hpp"

namespace cli::config {

// The `rules` tables of the layers below the command line, by table name
// ("base" or a canonical language name), with the options typed for the run.
struct RuleSources {
  TypedRules typed;
  std::map<std::string, toml::table> files;    // the project's configuration files
  std::map<std::string, toml::table> builtin;  // the built-in defaults

  friend bool operator==(const RuleSources&, const RuleSources&) = default;
};

// The `rules` table of each `[plugins.<name>]` table of `layer` (a whole
// configuration, as a file holds it), by canonical table name.
std::map<std::string, toml::table> rules_tables(const toml::table& layer);

// The built-in defaults' `rules` tables with `files` and `typed`.
RuleSources rule_sources(TypedRules typed, std::map<std::string, toml::table> files);

enum class RuleSetBy {
  typed_for_language,  // `--config plugins.<lang>.rules.…`
  typed_for_all,       // `--cycle-rule`, `--threshold`, `--config rules.…`
  file_language,       // `[plugins.<lang>]` of the project's file
  file_base,           // `[plugins.base]` of the project's file
  builtin_language,    // the built-in `[plugins.<lang>]`
  builtin_base,        // the built-in `[plugins.base]`
  nothing,             // no table names it (a cycle kind without a rule)
};

struct RuleOrigin {
  RuleSetBy by = RuleSetBy::nothing;
  std::string option;  // the option as typed, for the typed ones
};

// The setting a violation's rule id reads: "cycle.mutual" the keys
// {"cycles", "mutual"} under `rules`, "threshold.file.sloc" {"thresholds",
// "file", "sloc"} (the metric one key, dots and all), "check.x" {"checks",
// "x"}; nothing for another rule id.
std::optional<std::vector<std::string>> rule_setting(std::string_view rule);

// The layer whose value of `rule` is in force for `lang`: a value typed for
// that language, else one typed for every language, else the language's
// table, else `[plugins.base]` (a file's over the built-in one each time).
RuleOrigin rule_origin(const RuleSources& sources, std::string_view lang, std::string_view rule);

}  // namespace cli::config
