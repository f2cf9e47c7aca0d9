// `check --suggest-config`: the project's current values as configuration
// blocks ready to paste into vorlix.toml — today's cycle count per kind and,
// per file metric, the worst value of any single file. Set as limits they
// make the gate pass today (up to rounding: a worst value with a fraction
// below one half rounds down) and fail on any later worsening.
//
// The blocks go to `[plugins.base…]`, which every language inherits, so with
// several languages each value is the largest over the languages, and a
// cycle kind reads `false` only when every language has it switched off.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "cli/check/violations.hpp"
#include "graph/snapshot.hpp"

namespace cli::check {

// The text of the blocks; empty when no language has a "files" level.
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
