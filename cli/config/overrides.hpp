// Command-line changes to the decoded configuration, applied after the
// configuration files: inline `--config KEY=VALUE` overrides first, then the
// `--ignore` globs, `--cycle-rule` and `--threshold` values.
//
// A few keys set typed fields (output.json/html path and switch, the
// templates, the enabled list). The gate rules typed for the run are kept
// apart, in `PluginsConfig::typed`, and rank above every table of a file:
// `--cycle-rule`, `--threshold` and the inline `rules.…` and
// `plugins.base.rules.…` keys for every language, the inline
// `plugins.<lang>.rules.…` keys for one language over those, whatever
// their order. Every other inline key and the `--ignore` globs are written
// into the raw `[plugins.base]` or `[plugins.<lang>]` table. Either way
// they are decoded and checked later with the language's settings.
//
// A VALUE written as TOML (`["cpp","h"]`, `"a,b"`, `{ add = ["x"] }`) is
// read as TOML and layered over the value there as a file's would be, and a
// value is fitted to a key that takes a list (override_values.hpp); the
// keys that take a text (paths, templates) take VALUE as it is, or the text
// of a quoted TOML string.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/config/model.hpp"
#include "platform/error/error.hpp"

namespace cli::config {

// The scalar reading of an inline override's value not written as TOML:
// "true"/"on" and "false"/"off" a boolean; a text with "," an array of trimmed strings; a text with "." a
// float when it reads as one; else an integer when it reads as one; else
// the text as a string.
std::unique_ptr<toml::node> override_scalar(std::string_view value);

// The table at a dotted path inside `table` (split at every "."), created
// where missing and replacing whatever is not a table.
toml::table& table_at(toml::table& table, std::string_view dotted);

// Sets `value` at a dotted path inside `table` (split at every "."),
// creating intermediate tables and replacing what is not a table.
void set_at_path(toml::table& table, std::string_view dotted, std::unique_ptr<toml::node> value);

// Merges `value` at a dotted path inside `table`, as a configuration file
// layered over it would: a table merges key by key with the table there, an
// op-table (`{ add = ["util/**"] }`) edits the list there, anything else
// takes the place of what is there.
void merge_at_path(toml::table& table, std::string_view dotted, std::unique_ptr<toml::node> value);

// Applies each `KEY=VALUE`, in order; stops at the first that fails.
error::Result<void> apply_config_overrides(Config& config, std::span<const std::string> overrides);

// Appends the ignore globs to `[plugins.base] ignore.paths`, then sets the
// cycle rules (KIND=on|off|N) and the thresholds (file.METRIC=N) among the
// typed values for every language; stops at the first failure.
error::Result<void> apply_rule_overrides(Config& config, std::span<const std::string> ignore_globs,
                                         std::span<const std::string> cycle_rules,
                                         std::span<const std::string> thresholds);

}  // namespace cli::config
