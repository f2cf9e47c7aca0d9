// The metric registry: a set of metric definitions compiled into CEL
// programs, in an order in which every formula can read the results of the
// formulas it mentions.
//
// All programs of one registry are compiled in one CEL environment, which
// gives every name a slot: the inputs a formula reads and the key its result
// is bound under are resolved once here, so an evaluation binds by slot and
// never looks a name up.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "graph/builtin/definitions.hpp"
#include "platform/cel/cel.hpp"
#include "platform/error/error.hpp"

namespace graph::registry {

using builtin::MetricDef;
using builtin::Scope;
// Metric key to definition, in byte order of keys.
using MetricDefs = std::map<std::string, MetricDef>;

// One compiled formula.
struct CompiledMetric {
  std::string key;
  cel::Program program;
  cel::Slot slot;  // the key's variable: where the result is bound for later formulas
};
using ProgramList = std::vector<CompiledMetric>;

// A name that the programs of a list read, with its slot.
struct Input {
  std::string name;
  cel::Slot slot;
};

// The failure of a compile.
struct RegistryError {
  enum class Kind { Parse, Cycle };
  Kind kind = Kind::Parse;
  std::string key;                // Parse: the metric key
  std::string message;            // Parse: the CEL parser's error
  std::vector<std::string> keys;  // Cycle: every key not placed, ascending

  // "metric `k`: invalid CEL formula: …" or
  // "metric formulas form a dependency cycle: x → y".
  std::string text() const;
  // The variant and its fields: Parse { key: "k", message: "…" },
  // Cycle { keys: ["x", "y"] }.
  std::string diagnostic() const;
  error::Error to_error() const { return error::Error(text()); }

  friend bool operator==(const RegistryError&, const RegistryError&) = default;
};

// The outcome of a compile step: a value or a RegistryError.
template <class T>
using Compiled = std::variant<T, RegistryError>;

class MetricRegistry {
 public:
  // An empty registry: no programs.
  MetricRegistry();

  // Compiles the node scope, then the graph scope; the first failure is
  // returned and the rest is not looked at. The literal patterns of the
  // formulas are compiled within `steps` when it is given (the run's
  // budget: cel::Environment::compile).
  static Compiled<MetricRegistry> try_compile(const MetricDefs& defs, cel::StepBudget* steps = nullptr);
  // The same, the failure as an error value with the RegistryError's text.
  static error::Result<MetricRegistry> compile(const MetricDefs& defs, cel::StepBudget* steps = nullptr);

  const ProgramList& node_programs() const { return node_; }
  const ProgramList& graph_programs() const { return graph_; }
  // The names the programs of each list read (each name once, sorted).
  const std::vector<Input>& node_inputs() const { return node_inputs_; }
  const std::vector<Input>& graph_inputs() const { return graph_inputs_; }
  // The environment the programs were compiled in, with the math functions.
  const cel::Environment& environment() const { return env_; }

  // Number variables (name → double) and text variables (name → text).
  using Numbers = std::map<std::string, double, std::less<>>;
  using Texts = std::map<std::string, std::string, std::less<>>;
  using Results = std::map<std::string, double>;
  // Runs `list` (one of this registry's two lists) in a fresh context holding
  // the math functions, the number variables and then the text variables
  // (a name in both is the text). Each result is bound under its key for the
  // formulas after it; a formula that fails or gives no finite number is
  // skipped. Returns the results by key.
  Results eval(const ProgramList& list, const Numbers& numbers, const Texts& texts) const;

 private:
  cel::Environment env_;
  ProgramList node_;
  ProgramList graph_;
  std::vector<Input> node_inputs_;
  std::vector<Input> graph_inputs_;
};

// Compiles the definitions of one scope, in evaluation order, in `env`.
// A dependency cycle is reported before anything is compiled; of several
// unparsable formulas the first in evaluation order is reported.
Compiled<ProgramList> compile_scope(cel::Environment& env, const MetricDefs& defs, Scope scope,
                                    cel::StepBudget* steps = nullptr);

// The keys of one scope's definitions in evaluation order: waves of Kahn's
// algorithm, each wave in ascending key order. `defs` holds the (key,
// definition) pairs of the scope in ascending key order, `keys` their keys.
Compiled<std::vector<std::string>> order_by_dependency(
    const std::vector<std::pair<std::string, const MetricDef*>>& defs, const std::vector<std::string>& keys);

}  // namespace graph::registry
