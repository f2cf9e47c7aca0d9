/*
 * Turns compiled node formulas into stored node attributes. run_to_number reduces one program's
 * value to a finite double, and store_result writes each truncated result or drops it at its
 * floor. NodeMetricEvaluator takes floors, keys and input slots from the registry once, then for
 * each node binds attributes and path parts by slot and runs the node programs. floors_ and keys_
 * follow the registry's node-program order, because the sink indexes both by list position.
 */
#include "graph/registry/eval.hpp"

#include <cmath>

#include "graph/nodepath.hpp"
#include "graph/registry/truncate.hpp"

namespace graph::registry {

std::optional<double> run_to_number(const cel::Program& program, const cel::Activation& activation) {
  auto result = program.evaluate(activation);
  if (!result) return std::nullopt;
  switch (result->kind()) {
    case cel::Kind::kInt:
      return static_cast<double>(result->as_int());
    case cel::Kind::kUint:
      return static_cast<double>(result->as_uint());
    case cel::Kind::kDouble:
      // Infinities and NaN give no value, so nothing is stored for the key.
      if (std::isfinite(result->as_double())) return result->as_double();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void store_result(api::AttrMap& attributes, const api::AttrKey& key, double value, const api::AttrValue& floor) {
  api::AttrValue stored = truncate_metric(value);
  // AttrValue equality compares kind and value, so a result that truncates to the floor leaves the
  // node without the key rather than holding it.
  if (stored == floor) {
    attributes.erase(key);
  } else {
    attributes.insert_or_assign(key, std::move(stored));
  }
}

std::vector<api::AttrKey> result_keys(const ProgramList& list) {
  std::vector<api::AttrKey> keys;
  keys.reserve(list.size());
  for (const CompiledMetric& m : list) keys.emplace_back(m.key);
  return keys;
}

std::vector<api::AttrValue> truncated_floors(const ProgramList& list, const MetricDefs& defs) {
  std::vector<api::AttrValue> floors;
  floors.reserve(list.size());
  for (const CompiledMetric& m : list) {
    auto def = defs.find(m.key);
    // A key without a definition is given a floor of 0.0.
    floors.push_back(truncate_metric(def == defs.end() ? 0.0 : def->second.omit_at));
  }
  return floors;
}

NodeMetricEvaluator::NodeMetricEvaluator(const MetricDefs& defs, const MetricRegistry& registry,
                                         const Budget& budget)
    : registry_(&registry),
      budget_(budget),
      floors_(truncated_floors(registry.node_programs(), defs)),
      keys_(result_keys(registry.node_programs())),
      activation_(registry.environment()) {
  // A null steps pointer leaves the evaluation without a run budget.
  activation_.charge_to(budget.steps);
  for (const Input& in : registry.node_inputs()) {
    // Path-part names never join attribute_inputs_, so an attribute with one of these names is
    // never bound; the path text takes its place.
    if (in.name == "path") path_slots_.path = in.slot;
    else if (in.name == "name") path_slots_.name = in.slot;
    else if (in.name == "stem") path_slots_.stem = in.slot;
    else if (in.name == "ext") path_slots_.ext = in.slot;
    else if (in.name == "dir") path_slots_.dir = in.slot;
    else attribute_inputs_.push_back(in);
  }
}

void NodeMetricEvaluator::eval(api::Node& node) {
  const ProgramList& list = registry_->node_programs();
  if (list.empty()) return;
  activation_.clear();
  // Both sequences are in byte order of names: bind by walking them together.
  auto attr = node.attributes.begin();
  for (const Input& in : attribute_inputs_) {
    while (attr != node.attributes.end() && attr->first < in.name) ++attr;
    if (attr == node.attributes.end()) break;
    if (attr->first != in.name) continue;
    const api::AttrValue& v = attr->second;
    // Integers are bound as doubles; a boolean matches no branch and stays unbound.
    if (auto* i = std::get_if<std::int64_t>(&v)) activation_.set(in.slot, cel::Value::from_double(static_cast<double>(*i)));
    else if (auto* d = std::get_if<double>(&v)) activation_.set(in.slot, cel::Value::from_double(*d));
    else if (auto* s = std::get_if<std::string>(&v)) activation_.set(in.slot, cel::Value::from_string(*s));
  }
  // The node path is built and split only when some formula reads one of its parts.
  if (path_slots_.any()) {
    std::string path = nodepath::node_path(node);
    nodepath::PathParts parts = nodepath::split_node_path(path);
    // Each text is moved in, which holds because every part is bound at most once.
    auto bind = [&](const std::optional<cel::Slot>& slot, std::string& text) {
      if (slot) activation_.set(*slot, cel::Value::from_string(std::move(text)));
    };
    bind(path_slots_.path, path);
    bind(path_slots_.name, parts.name);
    bind(path_slots_.stem, parts.stem);
    bind(path_slots_.ext, parts.ext);
    bind(path_slots_.dir, parts.dir);
  }
  run_programs(
      list, activation_, [&](size_t i, double v) { store_result(node.attributes, keys_[i], v, floors_[i]); },
      budget_);
}

void eval_node_metrics(api::Node& node, const MetricDefs& defs, const MetricRegistry& registry) {
  // A default Budget: no run step budget, and stopped evaluations are not noted.
  NodeMetricEvaluator(defs, registry).eval(node);
}

}  // namespace graph::registry
