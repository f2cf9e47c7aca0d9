/*
 * Declares the TOML decoding of a project's metric definitions and gate checks, and turns a metric
 * definition into the attribute specification that the rest of the program reads. A missing
 * `value_type` or `omit_at` comes from the built-in catalogue's defaults, so the first definition
 * lacking one also decodes the embedded `[defaults]`. Unlike catalogue entries, the texts pass
 * through with no label fallback and no line-break rewriting.
 */
#include "graph/builtin/definitions.hpp"

#include "graph/builtin/catalogue.hpp"
#include "graph/builtin/specs.hpp"

namespace graph::builtin {

const tomlio::Enum<Scope>& toml_enum(tomlio::Tag<Scope>) {
  static const auto words = tomlio::Enum<Scope>({{"node", Scope::Node}, {"graph", Scope::Graph}}).accept_table_form();
  return words;
}

const tomlio::Record<MetricDef>& toml_record(tomlio::Tag<MetricDef>) {
  // Only `formula_cel` is required, and any key not listed here fails the definition.
  static const auto record = tomlio::Record<MetricDef>("MetricDef", tomlio::UnknownKeys::Reject)
                                 .required("formula_cel", &MetricDef::formula_cel)
                                 .field("scope", &MetricDef::scope)
                                 .defaulted("value_type", &MetricDef::value_type, default_value_type)
                                 .field("label", &MetricDef::label)
                                 .field("name", &MetricDef::name)
                                 .field("short", &MetricDef::short_)
                                 .field("description", &MetricDef::description)
                                 .field("remediation", &MetricDef::remediation)
                                 .field("formula_pretty", &MetricDef::formula_pretty)
                                 .field("formula_js", &MetricDef::formula_js)
                                 .field("direction", &MetricDef::direction)
                                 .field("group", &MetricDef::group)
                                 // The floor and tiers reach the snapshot as numbers:
                                 // infinities and NaN are refused here.
                                 .defaulted_with("omit_at", &MetricDef::omit_at, tomlio::finite, default_omit_at)
                                 .field_with("warning", &MetricDef::warning, tomlio::finite)
                                 .field_with("info", &MetricDef::info, tomlio::finite);
  return record;
}

const tomlio::Record<CheckDef>& toml_record(tomlio::Tag<CheckDef>) {
  static const auto record = tomlio::Record<CheckDef>("CheckDef", tomlio::UnknownKeys::Reject)
                                 .required("when", &CheckDef::when)
                                 .required("message", &CheckDef::message)
                                 .field("group", &CheckDef::group)
                                 .field("why", &CheckDef::why)
                                 .field("fix", &CheckDef::fix)
                                 .field("title", &CheckDef::title);
  return record;
}

api::AttributeSpec MetricDef::to_attribute_spec() const {
  api::AttributeSpec spec;
  // An unrecognised or empty `value_type` text quietly becomes a float.
  spec.value_type = value_type_of(value_type);
  spec.label = label;
  spec.name = name;
  spec.short_ = short_;
  spec.description = description;
  spec.remediation = remediation;
  spec.formula = formula_pretty;
  // A graph-scope metric without `formula_js` leaves `calc` empty: its CEL formula is not passed
  // on.
  if (formula_js) {
    spec.calc = formula_js;
  } else if (scope == Scope::Node) {
    spec.calc = formula_cel;
  }
  spec.direction = direction_of(direction);
  spec.group = group;
  // A missing tier takes the other's value: `info = 2` alone gives thresholds {2, 2}, and `warning
  // = 5` alone gives {5, 5}.
  if (info || warning) spec.thresholds = api::Thresholds{info ? *info : *warning, warning ? *warning : *info};
  spec.omit_at = omit_at;
  return spec;
}

}  // namespace graph::builtin
