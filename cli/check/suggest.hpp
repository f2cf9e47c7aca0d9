// `check --suggest-config`: the project's current values as configuration
// blocks ready to paste into vorlix.toml — today's cycle count per kind and,
// per file metric, the worst value of any single file, rounded up. Set as
// limits they make the gate pass today and fail on any later worsening.
//
// Each language's values come from its own "files" level and its cycle
// budgets (a kind switched off reads `false`) from its own rules. With one
// such language the blocks are written under [plugins.base]; with several,
// under [plugins.<lang>] for each, in ascending language id, so that no
// language's values or budgets reach another. Every value is one the
// configuration reads back: the printed blocks, pasted into vorlix.toml,
// give each language the same gate. The head line says what a new
// vorlix.toml needs besides them: its `version` line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "cli/check/violations.hpp"
#include "graph/snapshot.hpp"

namespace cli::check {

// A key (a language id, a metric name) as one key of a TOML table or line:
// bare when it can be, else a basic string. The plugins' ids are bare, but
// a snapshot given as the input may name its languages anything: a control
// character, or one that steers a terminal or takes no room
// (text::is_hidden), is written as a \u or \U escape, which TOML reads back
// as the same key.
std::string toml_key(std::string_view key);

// The text of the blocks; empty when no language has a "files" level.
// Without rules for a language both its cycle kinds read as off.
std::string suggested_config(const std::map<std::string, graph::LanguageSnapshot>& languages,
                             const RulesByLanguage& rules);

// Writes `suggested_config` to standard output.
void print_suggested_config(const std::map<std::string, graph::LanguageSnapshot>& languages,
                            const RulesByLanguage& rules);

// The largest limit written: the largest integer the configuration reads
// (a TOML integer is signed 64-bit).
inline constexpr std::uint64_t kMaxLimit = 9'223'372'036'854'775'807;

// A maximum as a limit: rounded up to the next integer (a limit below the
// worst value would fail the gate at once), negative values to 0, values
// beyond kMaxLimit (infinity included) to kMaxLimit.
std::uint64_t round_limit(double value);

// Decimal digits with "_" between groups of three from the right ("1_500").
std::string group_digits(std::uint64_t value);

}  // namespace cli::check
