/*
 * Writes measured AST counts and fields derived by the builtin catalogue's CEL formulas onto graph
 * nodes. The catalogue's fields are split into two registries by whether their formula mentions a
 * coupling key. Each registry is compiled once into a static Prepared that caches result keys,
 * floors and how each input is bound. MetricWriter::write stores the counts through insert_metric,
 * then binds the count inputs and runs the uncoupled programs. derive binds inputs from the node's
 * own numeric attributes and runs the coupled programs, and both charge their CEL steps to the
 * writer's Budget.
 */
#include "graph/registry/write.hpp"

#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "graph/registry/eval.hpp"
#include "graph/registry/truncate.hpp"
#include "graph/registry/words.hpp"
#include "plugin-api/texts.hpp"

namespace graph::registry {
namespace {

using Count = double api::AstMetrics::*;

// Ties a metric key to the AstMetrics member it reads, so one table serves both attribute writes
// and CEL input binding.
struct NamedCount {
  api::AttrKey key;
  Count count;
};

// The sixteen counts under their metric keys, in record order.
const std::array<NamedCount, 16>& counts() {
  // Built once on the first call. write picks entries by position, so this order must stay as
  // listed.
  static const std::array<NamedCount, 16> table = {{
      {api::AttrKey("eta1"), &api::AstMetrics::eta1},
      {api::AttrKey("eta2"), &api::AstMetrics::eta2},
      {api::AttrKey("n1"), &api::AstMetrics::n1},
      {api::AttrKey("n2"), &api::AstMetrics::n2},
      {api::AttrKey("spaces"), &api::AstMetrics::spaces},
      {api::AttrKey("branches"), &api::AstMetrics::branches},
      {api::AttrKey("cognitive"), &api::AstMetrics::cognitive},
      {api::AttrKey("exits"), &api::AstMetrics::exits},
      {api::AttrKey("args"), &api::AstMetrics::args},
      {api::AttrKey("closures"), &api::AstMetrics::closures},
      {api::AttrKey("sloc"), &api::AstMetrics::sloc},
      {api::AttrKey("lloc"), &api::AstMetrics::lloc},
      {api::AttrKey("cloc"), &api::AstMetrics::cloc},
      {api::AttrKey("blank"), &api::AstMetrics::blank},
      {api::AttrKey("tloc"), &api::AstMetrics::tloc},
      {api::AttrKey("span_sloc"), &api::AstMetrics::span_sloc},
  }};
  return table;
}

// The coupling and cycle values whose mention puts a field in the graph
// field registry.
constexpr std::array<std::string_view, 4> kCouplingKeys = {"fan_in", "fan_out", "fan_out_external", "cycle"};

// Whole-word matching keeps names such as fan_in2 from counting as coupling.
bool mentions_coupling(std::string_view formula) {
  for (std::string_view key : kCouplingKeys) {
    if (references_key(formula, key)) return true;
  }
  return false;
}

// A catalogue registry with what its evaluations need, worked out once.
struct Prepared {
  CatalogueRegistry catalogue;
  std::vector<api::AttrValue> floors;
  std::vector<api::AttrKey> keys;
  // write_metrics: the inputs that are measured counts.
  std::vector<std::pair<cel::Slot, Count>> count_inputs;
  // write_derived: every input, and whether it reads as 0.0 when the node
  // has no number of that name.
  struct DerivedInput {
    Input input;
    bool zero_default;
  };
  std::vector<DerivedInput> derived_inputs;
};

// A compile failure goes to api::embedded_fault with the error's diagnostic text.
Prepared prepare(bool coupled) {
  Prepared p;
  for (const auto& [key, field] : builtin::builtin_catalogue().fields) {
    auto entry = coupled ? coupled_field_metric(key, field) : uncoupled_field_metric(key, field);
    if (entry) p.catalogue.defs.insert(std::move(*entry));
  }
  auto compiled = MetricRegistry::try_compile(p.catalogue.defs);
  if (auto* err = std::get_if<RegistryError>(&compiled))
    api::embedded_fault("metrics/builtin.toml fields compile", err->diagnostic());
  p.catalogue.registry = std::move(std::get<MetricRegistry>(compiled));
  const MetricRegistry& reg = p.catalogue.registry;
  // floors and keys are indexed like node_programs(), so store_results can look them up by a
  // program's index.
  p.floors = truncated_floors(reg.node_programs(), p.catalogue.defs);
  p.keys = result_keys(reg.node_programs());
  // An input matching a count is bound from AstMetrics in write. In derive, counts and the three
  // coupling values read as 0.0 when the node lacks them, and any other missing input stays
  // unbound.
  for (const Input& in : reg.node_inputs()) {
    bool is_count = false;
    for (const NamedCount& c : counts()) {
      if (c.key.text() == in.name) {
        p.count_inputs.emplace_back(in.slot, c.count);
        is_count = true;
      }
    }
    const bool is_coupling = in.name == "fan_in" || in.name == "fan_out" || in.name == "fan_out_external";
    p.derived_inputs.push_back({in, is_count || is_coupling});
  }
  return p;
}

// Each Prepared is a function-local static, built on first use and shared by every writer
// afterwards.
const Prepared& prepared_fields() {
  static const Prepared p = prepare(false);
  return p;
}

const Prepared& prepared_graph_fields() {
  static const Prepared p = prepare(true);
  return p;
}

// run_programs reports each result with its program index, which selects the key and floor handed
// to store_result.
void store_results(const Prepared& p, cel::Activation& act, api::AttrMap& attributes, const Budget& budget) {
  const ProgramList& list = p.catalogue.registry.node_programs();
  run_programs(
      list, act, [&](size_t i, double v) { store_result(attributes, p.keys[i], v, p.floors[i]); }, budget);
}

}  // namespace

const CatalogueRegistry& field_registry() { return prepared_fields().catalogue; }
const CatalogueRegistry& graph_field_registry() { return prepared_graph_fields().catalogue; }

MetricDef field_metric_def(std::string formula_cel, double omit_at) {
  MetricDef def;
  def.formula_cel = std::move(formula_cel);
  def.scope = Scope::Node;
  def.value_type = "float";
  def.omit_at = omit_at;
  return def;
}

// The two selectors split fields that have a formula by coupling mention, so each such field lands
// in exactly one registry; a field without a formula lands in neither.
std::optional<std::pair<std::string, MetricDef>> uncoupled_field_metric(const std::string& key,
                                                                         const builtin::FieldDef& field) {
  if (!field.formula_cel || mentions_coupling(*field.formula_cel)) return std::nullopt;
  return std::make_pair(key, field_metric_def(*field.formula_cel, field.omit_at));
}

std::optional<std::pair<std::string, MetricDef>> coupled_field_metric(const std::string& key,
                                                                       const builtin::FieldDef& field) {
  if (!field.formula_cel || !mentions_coupling(*field.formula_cel)) return std::nullopt;
  return std::make_pair(key, field_metric_def(*field.formula_cel, field.omit_at));
}

void insert_metric(api::AttrMap& attributes, std::string_view key, double x) {
  insert_metric(attributes, api::AttrKey(key), x);
}

// Any value that truncates to the integer 0, including NaN and infinities, removes the key, so an
// absent count means zero; every other value replaces what was there.
void insert_metric(api::AttrMap& attributes, const api::AttrKey& key, double x) {
  api::AttrValue v = truncate_metric(x);
  if (const auto* i = std::get_if<std::int64_t>(&v); i && *i == 0) {
    attributes.erase(key);
  } else {
    attributes.insert_or_assign(key, std::move(v));
  }
}

MetricWriter::MetricWriter(const Budget& budget)
    : budget_(budget),
      fields_(prepared_fields().catalogue.registry.environment()),
      graph_fields_(prepared_graph_fields().catalogue.registry.environment()) {
  // Both activations draw from the same step budget, so write and derive share one limit.
  fields_.charge_to(budget.steps);
  graph_fields_.charge_to(budget.steps);
}

void MetricWriter::write(api::Node& node, const api::AstMetrics& m) {
  const auto& c = counts();
  // Room for every count and field, given back at the end: a function
  // node keeps its values in one block of the size it needs.
  node.attributes.reserve(node.attributes.size() + c.size() + prepared_fields().keys.size());
  // cognitive, exits, args, closures, eta1, eta2, n1, n2, spaces, branches,
  // span_sloc; then sloc, lloc, cloc, blank only for a unit with source
  // lines; then tloc.
  static constexpr std::array<int, 11> kAlways = {6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 15};
  // kAlways holds indices into counts(): 6 to 9 are cognitive through closures, 0 to 5 are eta1
  // through branches, and 15 is span_sloc.
  for (int i : kAlways) insert_metric(node.attributes, c[i].key, m.*c[i].count);
  // Line counts are written only when sloc is positive, so a later write with sloc 0 leaves a
  // node's earlier line counts in place.
  if (m.sloc > 0) {
    for (int i : {10, 11, 12, 13}) insert_metric(node.attributes, c[i].key, m.*c[i].count);
  }
  insert_metric(node.attributes, c[14].key, m.tloc);

  const Prepared& p = prepared_fields();
  cel::Activation& act = fields_;
  // Clearing first keeps the previous node's bindings from leaking into this evaluation.
  act.clear();
  for (const auto& [slot, count] : p.count_inputs) act.set(slot, cel::Value::from_double(m.*count));
  store_results(p, act, node.attributes, budget_);
  node.attributes.shrink_to_fit();
}

void MetricWriter::derive(api::Node& node) {
  const Prepared& p = prepared_graph_fields();
  if (p.catalogue.defs.empty()) return;
  cel::Activation& act = graph_fields_;
  act.clear();
  // This single forward pass finds each input only when both the attributes and the inputs run in
  // ascending name order.
  auto attr = node.attributes.begin();
  for (const auto& [in, zero_default] : p.derived_inputs) {
    while (attr != node.attributes.end() && attr->first < in.name) ++attr;
    const api::AttrValue* v = attr != node.attributes.end() && attr->first == in.name ? &attr->second : nullptr;
    // Integers and doubles both bind as doubles. A string, boolean or missing value binds 0.0 only
    // for a zero-default input and otherwise leaves the slot unbound, so formulas reading it give
    // no value.
    if (const auto* i = v ? std::get_if<std::int64_t>(v) : nullptr) {
      act.set(in.slot, cel::Value::from_double(static_cast<double>(*i)));
    } else if (const auto* d = v ? std::get_if<double>(v) : nullptr) {
      act.set(in.slot, cel::Value::from_double(*d));
    } else if (zero_default) {
      act.set(in.slot, cel::Value::from_double(0.0));
    }
  }
  store_results(p, act, node.attributes, budget_);
}

// Each call builds a fresh MetricWriter, so the wrappers share nothing between calls beyond the
// static registries.
void write_metrics(api::Node& node, const api::AstMetrics& metrics) { MetricWriter().write(node, metrics); }

void write_derived(api::Node& node) { MetricWriter().derive(node); }

}  // namespace graph::registry
