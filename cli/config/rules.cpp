/*
 * Decodes the `rules` table of a language's settings. A custom decoder turns a cycle budget's bool
 * or integer into a CycleBudget, and decode_limit reads a metric limit from a number or from a
 * text such as "5K". The three toml_record functions describe the tables field by field, each
 * rejecting unknown keys. The records are built once, as function-local statics, and returned by
 * reference.
 */
#include "cli/config/rules.hpp"

#include <cmath>
#include <limits>

#include "cli/config/numbers.hpp"

namespace tomlio {

Status Decoder<cli::config::CycleBudget>::decode(const toml::node& node, cli::config::CycleBudget& out) {
  if (const auto* flag = node.as_boolean()) {
    // `true` gates the kind with none tolerated; `false` turns it off, leaving max at 0.
    out = flag->get() ? cli::config::CycleBudget::allow(0) : cli::config::CycleBudget::off();
    return std::nullopt;
  }
  if (const auto* number = node.as_integer()) {
    const std::int64_t value = number->get();
    // The range check comes before the cast, so -1 or 4294967296 is refused instead of wrapping to
    // another budget.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
      return DecodeError("cycle budget must be a non-negative integer");
    }
    out = cli::config::CycleBudget::allow(static_cast<std::uint32_t>(value));
    return std::nullopt;
  }
  return invalid_type(node, "a bool (on/off) or a non-negative integer (max allowed cycles)");
}

}  // namespace tomlio

namespace cli::config {

tomlio::Status decode_limit(const toml::node& node, double& out) {
  double limit = 0.0;
  if (const auto* number = node.as_integer()) {
    limit = static_cast<double>(number->get());
  } else if (const auto* number = node.as_floating_point()) {
    limit = number->get();
  } else if (node.is_string() || node.is_date() || node.is_time() || node.is_date_time()) {
    std::string text;
    (void)tomlio::decode_into(node, text);
    auto parsed = parse_limit(text);
    // Only the outermost message of parse_limit's error chain is kept.
    if (!parsed.ok()) return tomlio::DecodeError(parsed.error().chain().front());
    limit = *parsed;
  } else {
    return tomlio::invalid_type(node, "a number, or a string like \"5K\" / \"1.5M\"");
  }
  // A limit becomes a gate tier of the snapshot, where only a finite number
  // can be written and read back: "inf", "nan", "1e400" or "1e308K" are
  // refused, whichever route wrote them.
  if (!std::isfinite(limit)) return tomlio::invalid_value(node, "a finite number");
  out = limit;
  return std::nullopt;
}

const tomlio::Record<CycleRules>& toml_record(tomlio::Tag<CycleRules>) {
  // A misspelled key such as `mutal` fails decoding instead of being ignored.
  static const auto record = tomlio::Record<CycleRules>("CycleRules", tomlio::UnknownKeys::Reject)
                                 .field("mutual", &CycleRules::mutual)
                                 .field("chain", &CycleRules::chain);
  return record;
}

const tomlio::Record<ThresholdRules>& toml_record(tomlio::Tag<ThresholdRules>) {
  static const auto record =
      tomlio::Record<ThresholdRules>("ThresholdRules", tomlio::UnknownKeys::Reject)
          .field_with("file", &ThresholdRules::file, [](const toml::node& node, std::map<std::string, double>& out) {
            // Each `file` entry goes through decode_limit, so every metric limit may be a number
            // or a text, and it must be finite.
            return tomlio::decode_map_with(node, out, decode_limit, "a table of `metric = limit` entries");
          });
  return record;
}

const tomlio::Record<RulesConfig>& toml_record(tomlio::Tag<RulesConfig>) {
  static const auto record = tomlio::Record<RulesConfig>("RulesConfig", tomlio::UnknownKeys::Reject)
                                 .field("cycles", &RulesConfig::cycles)
                                 .field("thresholds", &RulesConfig::thresholds)
                                 .field("checks", &RulesConfig::checks)
                                 .field("defs", &RulesConfig::defs);
  return record;
}

}  // namespace cli::config
