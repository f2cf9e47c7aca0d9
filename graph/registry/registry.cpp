/*
 * Compiles metric definitions into ordered CEL programs and runs them. compile_scope filters one
 * scope, order_by_dependency sorts it into waves, and then each formula is compiled and its key
 * declared in the shared environment. try_compile does this for the node scope, then the graph
 * scope, in one environment, and only afterwards records which declared names each list reads.
 * eval binds those inputs in a fresh activation and collects results by key.
 */
#include "graph/registry/registry.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "graph/registry/eval.hpp"
#include "graph/registry/math.hpp"
#include "graph/registry/words.hpp"
#include "platform/text/escape.hpp"

namespace graph::registry {
namespace {

// Every name the programs of a list read, once, sorted, with its slot.
std::vector<Input> inputs_of(const cel::Environment& env, const ProgramList& list) {
  std::set<std::string, std::less<>> names;
  // The set removes names read by several programs and sorts them in byte order.
  for (const CompiledMetric& m : list) names.insert(m.program.variables().begin(), m.program.variables().end());
  std::vector<Input> inputs;
  inputs.reserve(names.size());
  for (const std::string& name : names) {
    // A read name the environment cannot resolve gets no input and is never bound.
    if (auto slot = env.find(name)) inputs.push_back({name, *slot});
  }
  return inputs;
}

}  // namespace

std::string RegistryError::text() const {
  if (kind == Kind::Parse) return "metric `" + key + "`: invalid CEL formula: " + message;
  std::string out = "metric formulas form a dependency cycle: ";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i) out += " \u2192 ";
    out += keys[i];
  }
  return out;
}

std::string RegistryError::diagnostic() const {
  if (kind == Kind::Parse) return "Parse { key: " + text::quoted(key) + ", message: " + text::quoted(message) + " }";
  std::string out = "Cycle { keys: [";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i) out += ", ";
    out += text::quoted(keys[i]);
  }
  return out + "] }";
}

Compiled<std::vector<std::string>> order_by_dependency(
    const std::vector<std::pair<std::string, const MetricDef*>>& defs, const std::vector<std::string>& keys) {
  const size_t n = keys.size();
  // dependents[j]: the definitions whose formula mentions key j.
  std::vector<std::vector<size_t>> dependents(n);
  std::vector<size_t> pending(n, 0);
  for (size_t i = 0; i < defs.size() && i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      // A formula that mentions its own key gets no dependency on itself, so it does not block its
      // own placement.
      if (keys[j] == defs[i].first) continue;
      if (!references_key(defs[i].second->formula_cel, keys[j])) continue;
      dependents[j].push_back(i);
      ++pending[i];
    }
  }
  std::vector<std::string> order;
  order.reserve(n);
  std::vector<bool> placed(n, false);
  // Each wave is collected before any of it is placed. A key whose last dependency is placed in
  // this wave therefore waits for the next one: with c mentioning a and b mentioning c, the waves
  // are a, then c, then b.
  while (true) {
    std::vector<size_t> ready;
    for (size_t i = 0; i < n; ++i) {
      if (!placed[i] && pending[i] == 0) ready.push_back(i);
    }
    if (ready.empty()) break;
    for (size_t r : ready) {
      placed[r] = true;
      for (size_t d : dependents[r]) {
        if (!placed[d]) --pending[d];
      }
      order.push_back(keys[r]);
    }
  }
  // Keys left unplaced lie on a cycle or depend on one: with x and y mentioning each other and z
  // mentioning x, the error lists x, y and z.
  if (order.size() == n) return order;
  RegistryError err;
  err.kind = RegistryError::Kind::Cycle;
  for (size_t i = 0; i < n; ++i) {
    if (!placed[i]) err.keys.push_back(keys[i]);
  }
  return err;
}

Compiled<ProgramList> compile_scope(cel::Environment& env, const MetricDefs& defs, Scope scope,
                                    cel::StepBudget* steps) {
  std::vector<std::pair<std::string, const MetricDef*>> scoped;
  std::vector<std::string> keys;
  for (const auto& [key, def] : defs) {
    if (def.scope != scope) continue;
    scoped.emplace_back(key, &def);
    keys.push_back(key);
  }
  auto order = order_by_dependency(scoped, keys);
  // A cycle stops the scope before any of its formulas is compiled.
  if (auto* err = std::get_if<RegistryError>(&order)) return std::move(*err);
  ProgramList list;
  for (const std::string& key : std::get<std::vector<std::string>>(order)) {
    const MetricDef& def = defs.at(key);
    auto program = env.compile(def.formula_cel, steps);
    if (!program) {
      RegistryError err;
      err.kind = RegistryError::Kind::Parse;
      err.key = key;
      err.message = program.error().message();
      return err;
    }
    // A key is declared only after its own formula compiles; its dependencies come earlier in the
    // order and are declared before it.
    list.push_back({key, std::move(*program), env.declare(key)});
  }
  return list;
}

MetricRegistry::MetricRegistry() { register_math_functions(env_); }

Compiled<MetricRegistry> MetricRegistry::try_compile(const MetricDefs& defs, cel::StepBudget* steps) {
  MetricRegistry reg;
  auto node = compile_scope(reg.env_, defs, Scope::Node, steps);
  if (auto* err = std::get_if<RegistryError>(&node)) return std::move(*err);
  auto graph = compile_scope(reg.env_, defs, Scope::Graph, steps);
  if (auto* err = std::get_if<RegistryError>(&graph)) return std::move(*err);
  reg.node_ = std::move(std::get<ProgramList>(node));
  reg.graph_ = std::move(std::get<ProgramList>(graph));
  // Inputs are gathered after both scopes are compiled, so names declared by either scope can
  // resolve to slots.
  reg.node_inputs_ = inputs_of(reg.env_, reg.node_);
  reg.graph_inputs_ = inputs_of(reg.env_, reg.graph_);
  return reg;
}

error::Result<MetricRegistry> MetricRegistry::compile(const MetricDefs& defs, cel::StepBudget* steps) {
  auto compiled = try_compile(defs, steps);
  if (auto* err = std::get_if<RegistryError>(&compiled)) return err->to_error();
  return std::move(std::get<MetricRegistry>(compiled));
}

MetricRegistry::Results MetricRegistry::eval(const ProgramList& list, const Numbers& numbers,
                                             const Texts& texts) const {
  cel::Activation act(env_);
  // The inputs are worked out again from the list on each call, and each call gets its own
  // activation.
  for (const Input& in : inputs_of(env_, list)) {
    // Texts are looked up first, so a name present in both maps is bound as text.
    if (auto t = texts.find(in.name); t != texts.end()) {
      act.set(in.slot, cel::Value::from_string(t->second));
    } else if (auto n = numbers.find(in.name); n != numbers.end()) {
      act.set(in.slot, cel::Value::from_double(n->second));
    }
  }
  Results results;
  run_programs(list, act, [&](size_t i, double v) { results.insert_or_assign(list[i].key, v); });
  return results;
}

}  // namespace graph::registry
