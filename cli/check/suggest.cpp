/*
 * Turns each language's "files" level into pasteable TOML text. suggested_config picks every
 * language that has such a level and pairs it with its own cycle rules. append_blocks then writes
 * that language's cycle counts and, for each qualifying metric, the largest value over
 * non-external nodes. round_limit makes that value an integer limit and group_digits formats it.
 * Everything is built into one string, which only print_suggested_config writes out.
 */
#include "cli/check/suggest.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <string_view>
#include <vector>

#include "cli/config/file_metrics.hpp"
#include "cli/config/schema.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace cli::check {
namespace {

using graph::LevelGraph;

// Pads the key to 12 columns so the "=" signs line up, e.g. "mutual" (6 chars) gets 6 spaces:
// "mutual      = 3"; keys of 12 or more characters get no padding.
void append_line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key);
  if (key.size() < 12) out.append(12 - key.size(), ' ');
  out.append("= ").append(value).push_back('\n');
}

// A key absent from node_attributes fails at once; otherwise it must be Int or Float, not
// HigherBetter (the largest value is taken as the worst), and accepted by config::is_file_metric.
bool qualifies(const LevelGraph& level, const std::string& key) {
  const auto spec = level.node_attributes.find(key);
  if (spec == level.node_attributes.end()) return false;
  const api::AttributeSpec& s = spec->second;
  return (s.value_type == api::ValueType::Int || s.value_type == api::ValueType::Float) &&
         s.direction != api::Direction::HigherBetter && config::is_file_metric(key);
}

// The metrics that get a line: the view's columns in order, then every
// other key of the level's attributes in key order; each once, and only
// when it qualifies.
std::vector<std::string> metric_list(const LevelGraph& level) {
  std::vector<std::string> list;
  // `listed` keeps a column named twice from being written twice; the second loop needs no insert
  // because the attribute keys are already unique.
  std::set<std::string, std::less<>> listed;
  for (const std::string& key : level.ui.columns) {
    if (!listed.contains(key) && qualifies(level, key)) {
      listed.insert(key);
      list.push_back(key);
    }
  }
  for (const auto& [key, spec] : level.node_attributes) {
    if (!listed.contains(key) && qualifies(level, key)) list.push_back(key);
  }
  return list;
}

// A missing attribute, or one holding neither double nor int64, reads as 0.0, which never raises a
// maximum that starts at 0.
double numeric(const api::Node& node, const std::string& key) {
  const auto value = node.attributes.find(key);
  if (value == node.attributes.end()) return 0.0;
  if (const auto* d = std::get_if<double>(&value->second)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&value->second)) return static_cast<double>(*i);
  return 0.0;
}

std::string budget_line_value(const LevelGraph& level, const config::CycleBudget& budget, std::string_view kind) {
  // A switched-off kind prints `false`; otherwise the count of cycle groups of that kind, e.g. two
  // "mutual" groups and one "chain" give "2" and "1".
  if (!budget.on) return "false";
  const auto count = std::count_if(level.cycles.begin(), level.cycles.end(),
                                   [&](const graph::CycleGroup& group) { return group.kind == kind; });
  return std::to_string(count);
}

}  // namespace

std::string toml_key(std::string_view key) {
  // An empty key is not bare, so it comes out quoted as "".
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (bare) return std::string(key);
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto append_escape = [](std::string& out, char32_t cp) {
    const int digits = cp > 0xFFFF ? 8 : 4;
    out.append(digits == 8 ? "\\U" : "\\u");
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xf]);
  };
  std::string out = "\"";
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20 || byte == 0x7f) {
      append_escape(out, byte);
    } else if (const std::size_t n = byte >= 0x80 ? text::sequence_length(key, i) : 0;
               n > 1 && text::is_hidden(text::decode_at(key, i, n))) {
      append_escape(out, text::decode_at(key, i, n));
      i += n - 1;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

namespace {

// The two blocks of one "files" level under [plugins.<table>]: the cycle
// counts (or `false` for a kind the budgets switch off), then the worst file
// per metric.
void append_blocks(std::string& out, std::string_view table, const LevelGraph& level,
                   const config::CycleRules& cycles) {
  out.append("\n# cycles: max allowed count per kind (today's count — raise only to allow more; false = off)\n");
  out.append("[plugins.").append(table).append(".rules.cycles]\n");
  append_line(out, "mutual", budget_line_value(level, cycles.mutual, "mutual"));
  append_line(out, "chain", budget_line_value(level, cycles.chain, "chain"));
  out.append("\n# thresholds: the worst single file (max) per metric\n");

  // With no internal node the function returns after the thresholds comment, so no table follows
  // it.
  const auto internal = [](const api::Node& node) { return node.kind != "external"; };
  if (std::none_of(level.nodes.begin(), level.nodes.end(), internal)) return;

  std::string lines;
  for (const std::string& key : metric_list(level)) {
    // Starting at 0 keeps negative values from ever becoming a limit; a metric whose maximum is 0
    // yields limit 0 and no line.
    double most = 0.0;
    for (const api::Node& node : level.nodes) {
      if (!internal(node)) continue;
      const double value = numeric(node, key);
      if (value > most) most = value;  // NaN never replaces
    }
    const std::uint64_t limit = round_limit(most);
    if (limit != 0) append_line(lines, key, group_digits(limit));
  }
  // The thresholds table header is written only when some metric produced a line.
  if (lines.empty()) return;
  out.append("\n[plugins.").append(table).append(".rules.thresholds.file]\n").append(lines);
}

}  // namespace

std::uint64_t round_limit(double value) {
  // NaN and non-positive maxima give 0, which append_blocks reads as "no line"; e.g. 12.1 rounds
  // up to 13.
  if (std::isnan(value) || value <= 0.0) return 0;
  const double rounded = std::ceil(value);
  // 2^63: the first value the configuration's integers cannot hold.
  if (rounded >= 9223372036854775808.0) return kMaxLimit;
  return static_cast<std::uint64_t>(rounded);
}

std::string group_digits(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // An underscore goes before each digit that has a multiple of three digits left: for "1500"
    // (size 4), i=1 leaves 3, giving "1_500"; i=0 is skipped, so "999" stays as it is.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back('_');
    out.push_back(digits[i]);
  }
  return out;
}

std::string suggested_config(const std::map<std::string, graph::LanguageSnapshot>& languages,
                             const RulesByLanguage& rules) {
  // Entry points into `languages` for the duration of the call and copies the cycle rules,
  // defaulting to CycleRules{} when `rules` has no entry for the id.
  struct Entry {
    const std::string* id;
    const LevelGraph* level;
    config::CycleRules cycles;
  };
  std::vector<Entry> levels;
  // The map iterates ids in ascending order, which fixes the order of the per-language blocks.
  for (const auto& [id, language] : languages) {
    const auto files = language.graphs.find("files");
    if (files == language.graphs.end()) continue;
    const auto own = rules.find(id);
    levels.push_back(Entry{&id, &files->second, own == rules.end() ? config::CycleRules{} : own->second.cycles});
  }
  // No language with a "files" level gives an empty string, with no head line either.
  if (levels.empty()) return {};

  std::string out = "\nCurrent config — copy the blocks below into vorlix.toml:\n";
  // A configuration file without its version is refused.
  out.append("# a new vorlix.toml also needs the line: version = \"").append(config::kConfigVersion).append("\"\n");
  if (levels.size() == 1) {
    // One language: [plugins.base] is that language's gate.
    append_blocks(out, "base", *levels.front().level, levels.front().cycles);
    return out;
  }
  // Several: each language's own blocks, since values and budgets written
  // under [plugins.base] would reach every other language as well.
  for (const Entry& entry : levels) append_blocks(out, toml_key(*entry.id), *entry.level, entry.cycles);
  return out;
}

void print_suggested_config(const std::map<std::string, graph::LanguageSnapshot>& languages,
                            const RulesByLanguage& rules) {
  std::cout << suggested_config(languages, rules) << std::flush;
}

}  // namespace cli::check
