// The gate rules of one language (the `rules` table of its settings): cycle
// budgets, per-file metric limits, check rules and their shared predicate
// fragments.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "graph/builtin/definitions.hpp"
#include "platform/toml/decode.hpp"

namespace cli::config {

// Whether a cycle kind is gated, and how many cycles of it are tolerated.
// TOML: `true` (on, 0 allowed), `false` (off), or an integer N in
// 0..4294967295 (on, N allowed).
struct CycleBudget {
  bool on = false;
  std::uint32_t max = 0;

  static CycleBudget off() { return {}; }
  static CycleBudget allow(std::uint32_t n) { return {true, n}; }

  friend bool operator==(const CycleBudget&, const CycleBudget&) = default;
};

// "mutual": exactly two units; "chain": three or more. Absent means off.
struct CycleRules {
  CycleBudget mutual;
  CycleBudget chain;

  friend bool operator==(const CycleRules&, const CycleRules&) = default;
};

// Per-file limits by metric name; `file` is the only scope.
struct ThresholdRules {
  std::map<std::string, double> file;

  friend bool operator==(const ThresholdRules&, const ThresholdRules&) = default;
};

struct RulesConfig {
  CycleRules cycles;
  ThresholdRules thresholds;
  std::map<std::string, graph::builtin::CheckDef> checks;
  // Helper name → CEL fragment that a check's `when` may name.
  std::map<std::string, std::string> defs;

  friend bool operator==(const RulesConfig&, const RulesConfig&) = default;
};

// A limit value: an integer or a float as a number, a string by
// `parse_limit` (a failure shows its outermost message only). A limit that
// is not finite fails with "invalid value: …, expected a finite number".
tomlio::Status decode_limit(const toml::node& node, double& out);

// Decoding hooks (see platform/toml/decode.hpp).
const tomlio::Record<CycleRules>& toml_record(tomlio::Tag<CycleRules>);
const tomlio::Record<ThresholdRules>& toml_record(tomlio::Tag<ThresholdRules>);
const tomlio::Record<RulesConfig>& toml_record(tomlio::Tag<RulesConfig>);

}  // namespace cli::config

namespace tomlio {
template <>
struct Decoder<cli::config::CycleBudget> {
  static Status decode(const toml::node& node, cli::config::CycleBudget& out);
};
}  // namespace tomlio
