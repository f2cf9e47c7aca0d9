// A project's own metric definitions (`[metrics.<key>]` of a language's
// configuration) and the check rules of the gate (`[rules.checks.<id>]`),
// decoded by key name; unknown keys are rejected.
#pragma once

#include <optional>
#include <string>

#include "platform/toml/decode.hpp"
#include "plugin-api/attribute_spec.hpp"

namespace graph::builtin {

// Where a project metric is evaluated: per node, or once per level graph
// (its value then goes to the level's statistics).
enum class Scope { Node, Graph };

struct MetricDef {
  std::string formula_cel;  // required
  Scope scope = Scope::Node;
  std::string value_type;  // absent: the catalogue's default
  std::optional<std::string> label;
  std::optional<std::string> name;
  std::optional<std::string> short_;  // key "short"
  std::optional<std::string> description;
  std::optional<std::string> remediation;
  std::optional<std::string> formula_pretty;
  std::optional<std::string> formula_js;
  std::optional<std::string> direction;
  std::optional<std::string> group;
  double omit_at = 0.0;  // absent: the catalogue's default
  std::optional<double> warning;
  std::optional<double> info;

  // Texts copied without fallbacks; `calc` is `formula_js`, else the CEL
  // formula of a node-scope metric; tiers when `info` or `warning` is given
  // (each standing in for the other when absent).
  api::AttributeSpec to_attribute_spec() const;

  friend bool operator==(const MetricDef&, const MetricDef&) = default;
};

struct CheckDef {
  std::string when;     // required: CEL predicate over a node's context
  std::string message;  // required: text with `{name}` placeholders
  std::optional<std::string> group;
  std::optional<std::string> why;
  std::optional<std::string> fix;
  std::optional<std::string> title;

  friend bool operator==(const CheckDef&, const CheckDef&) = default;
};

// Decoding hooks (see platform/toml/decode.hpp).
const tomlio::Enum<Scope>& toml_enum(tomlio::Tag<Scope>);
const tomlio::Record<MetricDef>& toml_record(tomlio::Tag<MetricDef>);
const tomlio::Record<CheckDef>& toml_record(tomlio::Tag<CheckDef>);

}  // namespace graph::builtin
