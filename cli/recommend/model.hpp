// What the scorecard and the fix prompts share: choosing one language of a
// snapshot, resolving the principle or metric a user names, dressing a metric
// as a principle, ranking the modules of the "files" level by a metric,
// choosing dependency cycles, the severity tiers, and the small text helpers
// both outputs print with.
//
// A module is a node of the "files" level whose kind is not "external". Its
// value for a key is the attribute of that key as a double: an integer is
// converted, a float taken as it is, anything else (absent, boolean, text)
// is 0.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check/focus.hpp"
#include "graph/snapshot.hpp"
#include "platform/error/error.hpp"
#include "plugin-api/principle.hpp"

namespace cli::recommend {

// The language a scorecard or prompt is about.
struct ChosenLanguage {
  std::string id;
  const graph::LanguageSnapshot* snapshot = nullptr;
  // Chosen as the one language of several that carries `id`.
  bool by_id = false;
};

// `--language` (through the aliases), else the only language, else the one
// language that carries `id` as a principle or a "files" metric key, else the
// smallest id.
error::Result<ChosenLanguage> pick_snapshot_language(const graph::Snapshot& snapshot,
                                                     const std::optional<std::string>& language,
                                                     const std::optional<std::string>& id);

// What a user-given id resolved to: a principle of the language (its id as
// typed) or a metric key in lower case ("cycle" included).
struct Focus {
  enum class Kind { Principle, Metric };
  Kind kind = Kind::Metric;
  std::string id;

  bool is_metric() const { return kind == Kind::Metric; }
  friend bool operator==(const Focus&, const Focus&) = default;
};

error::Result<Focus> resolve_focus_id(const graph::LevelGraph& level, std::span<const api::Principle> principles,
                                      std::string_view id);

// A principle that stands for the metric `key`.
api::Principle metric_principle(const graph::LevelGraph& level, std::span<const api::Principle> principles,
                                std::string_view key);

// The modules of a level ranked by a key, worst (largest) first.
struct ModuleRanking {
  std::vector<const api::Node*> modules;
  std::uint64_t warn_count = 0;
  std::uint64_t info_count = 0;
};

ModuleRanking rank_modules(const graph::LevelGraph& level, std::string_view key);

// One chosen cycle and its member nodes, largest "hk" first.
struct CycleSelection {
  const graph::CycleGroup* cycle = nullptr;
  std::vector<const api::Node*> members;
};

// Chain cycles first, then larger ones, then by first member id; `count` of
// them.
std::vector<CycleSelection> select_cycles(const graph::LevelGraph& level, std::uint64_t count);

enum class Severity { Info, Warning, Auto };

error::Result<Severity> parse_severity(std::string_view text);
// Every value in order, the first failure returned; no values give
// [warning, info].
error::Result<std::vector<Severity>> parse_severities(std::span<const std::string> values);

// Whether the focus-path filter lets a module through (every module when it
// has no pattern).
bool module_in_focus(const api::Node& node, const check::FocusFilter& filter);

// The value of a node for a key, as the model reads it.
double metric_value(const api::Node& node, std::string_view key);
// Whether a module is a cycle member: its "cycle" attribute is a text.
bool is_cycle_member(const api::Node& node);
// Whether a node is an internal module.
bool is_module(const api::Node& node);

// "{target}/src/lib.rs" shows as "src/lib.rs": the text after the first "}/"
// of an id that starts with "{"; any other id unchanged.
std::string_view display_path(std::string_view id);
// The key's `AttributeSpec`: its `short`, else its `label`; else the key.
std::string metric_label(const graph::LevelGraph& level, std::string_view key);
// The label, or "{label} — {name}" when the AttributeSpec's name differs.
std::string metric_title(const graph::LevelGraph& level, std::string_view key);
// "cycle" for the key "cycle", else the label.
std::string metric_name(const graph::LevelGraph& level, std::string_view key);
// "cycle" for "cycle", else "{label} {v rounded}".
std::string labelled_value(const graph::LevelGraph& level, std::string_view key, double v);

// IEEE 754 total order as a signed integer key: -NaN < -inf < … < -0 < +0 <
// … < +inf < +NaN.
std::int64_t total_order_key(double v);

// A value rounded to the nearest integer (halves away from zero), saturated
// to the 64-bit range, NaN as 0.
std::int64_t rounded(double v);

}  // namespace cli::recommend
