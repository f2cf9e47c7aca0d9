// Writing a measured unit's counts and the catalogue's derived metrics onto
// its node, and, after the coupling pass, the graph-derived fields.
//
// The catalogue's `[fields]` formulas are compiled once per process into two
// registries: the field registry, whose formulas read only measured counts
// and other fields (evaluated for every measured unit by `write_metrics`),
// and the graph field registry, whose formulas read a coupling or cycle value
// (`hk`; evaluated by `write_derived`). Every value is truncated with
// `truncate_metric`; a value equal to its truncated floor is not stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "graph/builtin/catalogue.hpp"
#include "graph/registry/budget.hpp"
#include "graph/registry/registry.hpp"
#include "plugin-api/node.hpp"
#include "plugin-api/plugin.hpp"

namespace graph::registry {

// One of the two catalogue registries: the definitions and their compiled
// form. Built on first use, never changed.
struct CatalogueRegistry {
  MetricDefs defs;
  MetricRegistry registry;
};

// The fields that read no coupling value, in evaluation order cyclomatic,
// length, vocabulary, volume, effort, mi, mi_sei, bugs, time. A compile
// failure stops the program ("metrics/builtin.toml fields compile: …").
const CatalogueRegistry& field_registry();
// The fields that read fan_in, fan_out, fan_out_external or cycle (hk).
const CatalogueRegistry& graph_field_registry();

// The definition of a catalogue field: its formula and floor, scope node,
// value type "float", nothing else.
MetricDef field_metric_def(std::string formula_cel, double omit_at);
// The split between the two registries, one `[fields]` entry at a time: an
// entry without a formula goes nowhere.
std::optional<std::pair<std::string, MetricDef>> uncoupled_field_metric(const std::string& key,
                                                                         const builtin::FieldDef& field);
std::optional<std::pair<std::string, MetricDef>> coupled_field_metric(const std::string& key,
                                                                       const builtin::FieldDef& field);

// Stores truncate_metric(x) under `key`, or removes `key` when that is the
// integer 0 (zero, infinite, NaN).
void insert_metric(api::AttrMap& attributes, const api::AttrKey& key, double x);
void insert_metric(api::AttrMap& attributes, std::string_view key, double x);

// Writes measured counts and catalogue metrics onto nodes. One writer serves
// a whole level: it keeps the evaluation contexts of the two registries, so
// that writing a node allocates nothing beyond the node's own attributes.
class MetricWriter {
 public:
  // The evaluations take their steps from `budget` and note there what a
  // budget stopped.
  explicit MetricWriter(const Budget& budget = {});

  // Writes a unit's counts onto its node (zero counts removed; sloc, lloc,
  // cloc and blank only when sloc > 0) and evaluates the field registry over
  // all sixteen counts.
  void write(api::Node& node, const api::AstMetrics& metrics);
  void operator()(api::Node& node, const api::AstMetrics& metrics) { write(node, metrics); }

  // Evaluates the graph field registry over the node's numbers (the sixteen
  // counts and three coupling counts read as 0.0 where the node has none).
  void derive(api::Node& node);

 private:
  Budget budget_;
  cel::Activation fields_;
  cel::Activation graph_fields_;
};

// One-off forms of MetricWriter::write and MetricWriter::derive.
void write_metrics(api::Node& node, const api::AstMetrics& metrics);
void write_derived(api::Node& node);

}  // namespace graph::registry
