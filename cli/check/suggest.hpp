// `check --suggest-config`: the project's current values as configuration
// blocks ready to paste into vorlix.toml — today's cycle count per kind and,
// per file metric, the worst value of any single file. Set as limits they
// make the gate pass today (up to rounding: a worst value with a fraction
// below one half rounds down) and fail on any later worsening.
//
// The values come from one "files" level, that of the greatest language id
// that has one; the cycle budgets (a kind switched off reads `false`) from
// the first language's rules, by id.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "cli/check/violations.hpp"
#include "graph/snapshot.hpp"

namespace cli::check {

// The text of the blocks; empty when no language has a "files" level.
// Without rules both cycle kinds read as off.
std::string suggested_config(const std::map<std::string, graph::LanguageSnapshot>& languages,
                             const RulesByLanguage& rules);

// Writes `suggested_config` to standard output.
void print_suggested_config(const std::map<std::string, graph::LanguageSnapshot>& languages,
                            const RulesByLanguage& rules);

// A maximum as a limit: rounded half away from zero, negative values to 0,
// values beyond the unsigned 64-bit range (infinity included) to its top.
std::uint64_t round_limit(double value);

// Decimal digits with "_" between groups of three from the right ("1_500").
std::string group_digits(std::uint64_t value);

}  // namespace cli::check
