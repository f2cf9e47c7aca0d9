// Running compiled metric formulas: one formula to a number, a list of
// formulas with each result bound for the formulas after it, and a project's
// node-scope metrics evaluated for a node and written onto it.
//
// Formulas fail silently: a formula that reads an unbound name, fails in a
// host function or gives anything but a finite number yields no value, and
// nothing is written or removed for its key.
#pragma once

#include <optional>
#include <vector>

#include "graph/registry/budget.hpp"
#include "graph/registry/registry.hpp"
#include "plugin-api/node.hpp"

namespace graph::registry {

// The program's value as a double: an int or uint converted, a finite double
// as it is; an evaluation error, an infinite or NaN double and every other
// kind give nothing.
std::optional<double> run_to_number(const cel::Program& program, const cel::Activation& activation);

// Runs `list` in order in `activation`; each value is bound under its key's
// slot and handed to `sink(index in list, value)`. A formula a budget stops
// is noted in `budget`.
template <class Sink>
void run_programs(const ProgramList& list, cel::Activation& activation, Sink&& sink, const Budget& budget = {}) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (auto value = run_to_number(list[i].program, activation)) {
      activation.set(list[i].slot, cel::Value::from_double(*value));
      sink(i, *value);
    } else if (activation.stopped() != cel::Stop::kNone) {
      budget.note(list[i].key, activation.stopped());
    }
  }
}

// Stores one result on a node: the truncated value, or nothing (and an
// earlier value under `key` removed) when it equals the truncated floor in
// kind and value.
void store_result(api::AttrMap& attributes, const api::AttrKey& key, double value, const api::AttrValue& floor);

// The keys of a list, looked up once for storing, in list order.
std::vector<api::AttrKey> result_keys(const ProgramList& list);

// The truncated omit floors of a list's keys (the definition's `omit_at`,
// 0.0 for a key without one), in list order.
std::vector<api::AttrValue> truncated_floors(const ProgramList& list, const MetricDefs& defs);

// Evaluates a project's node-scope metrics node after node. Build one per
// level and call it for every node: the floors are truncated once and the
// evaluation context is reused, so an evaluation allocates nothing beyond the
// values it binds and stores.
//
// For a node, the variables are its attributes (an integer or a float as a
// double, a string as a string; a boolean is no variable) and the texts
// "path", "name", "stem", "ext" and "dir" of its path, which replace
// attributes of those names. Only the names the formulas read are bound.
class NodeMetricEvaluator {
 public:
  // The evaluations take their steps from `budget` and note there what a
  // budget stopped.
  NodeMetricEvaluator(const MetricDefs& defs, const MetricRegistry& registry, const Budget& budget = {});
  void eval(api::Node& node);

 private:
  const MetricRegistry* registry_;
  Budget budget_;
  std::vector<api::AttrValue> floors_;
  std::vector<api::AttrKey> keys_;
  // The inputs that are node attributes, and the path parts read, by slot.
  std::vector<Input> attribute_inputs_;
  struct PathSlots {
    std::optional<cel::Slot> path, name, stem, ext, dir;
    bool any() const { return path || name || stem || ext || dir; }
  } path_slots_;
  cel::Activation activation_;
};

// One node at a time: the same as a NodeMetricEvaluator made for one call.
void eval_node_metrics(api::Node& node, const MetricDefs& defs, const MetricRegistry& registry);

}  // namespace graph::registry
