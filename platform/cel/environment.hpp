// The environment of a set of expressions and the activation that supplies
// values for one evaluation.
//
// An Environment names the variables (each gets a slot, a small index) and
// the host functions; compiling a text against it parses the text and
// resolves every name to its slot once, so an evaluation never looks a name
// up. An Activation holds one value per slot; evaluating a program reads the
// slots directly. Reuse one Activation across evaluations (clear() or set()
// the slots that change): it also keeps the evaluator's scratch space, so
// repeated evaluations do not allocate.
//
//   cel::Environment env;
//   env.define("log2", [](cel::HostArgs& a) -> error::Result<cel::Value> {
//     auto x = a.number();
//     if (!x) return std::move(x).error();
//     return cel::Value::from_double(std::log2(*x));
//   });
//   cel::Slot eta1 = env.declare("eta1"), eta2 = env.declare("eta2");
//   auto vocabulary = env.compile("eta1 + eta2");      // parse errors only
//   cel::Activation act(env);
//   act.set(eta1, cel::Value::from_double(3.0));
//   act.set(eta2, cel::Value::from_double(4.0));
//   error::Result<cel::Value> r = vocabulary->evaluate(act);   // 7.0
//
// Compiling is parsing only; nothing is type-checked. A name that is not
// declared when a text is compiled is declared then (so it can still be bound
// later); reading a variable that the activation does not bind, or calling a
// function that is not defined, is an evaluation error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cel/host.hpp"
#include "platform/cel/value.hpp"
#include "platform/error/error.hpp"

namespace cel {

namespace detail {
struct EnvState;
struct Scratch;
class Machine;
struct BudgetAccess;
}  // namespace detail

class Program;

// The comprehension iterations an evaluation may run unless its environment
// sets another limit.
inline constexpr uint64_t kDefaultIterationLimit = 10'000'000;

// The memory an evaluation may allocate for the values it builds (strings,
// bytes, list and map blocks) unless its environment sets another limit:
// what bounds the memory one evaluation holds, as the iteration limit
// bounds its work.
inline constexpr uint64_t kDefaultMemoryLimit = uint64_t{256} << 20;

// The memory the patterns compiled for one step budget may hold together.
inline constexpr uint64_t kBudgetPatternMemory = uint64_t{128} << 20;

// Steps of evaluation that any number of evaluations share: what bounds the
// work of a whole run of expressions, as the iteration limit bounds that of
// one. A step is about one instruction of the evaluator: an evaluation takes
// the length of its program when it starts, each comprehension iteration
// the length of its body, an operator or standard function applied to
// strings, bytes, lists or maps one more step per byte or element of its
// operands (a comparison also per element it reaches inside them, a map
// built per byte of its keys), a pattern that `matches` compiles as it runs
// by the program RE2 builds and a match by that program times the text
// (regex.hpp), a time zone named by text by the file it reads, a copy of
// a list or map one more step per element, the values an evaluation
// builds a step per four bytes of their blocks, and a host function what
// it says it takes (HostArgs::charge). The steps are counted, never timed, so
// a budget runs out at the same point on every run and every machine. An
// evaluation that would pass the budget fails, and so does every
// evaluation charged to it afterwards.
//
// A compile charged to a budget (Environment::compile) takes the steps of
// the literal patterns it compiles from it as well, each taken at its
// greatest before RE2 runs; once too few are left, the patterns still to
// compile are left to the evaluations, which the spent budget stops. The
// patterns compiled for a budget, by its compiles and its evaluations, may
// hold `pattern_memory` bytes together: one that would pass them spends
// the budget.
class StepBudget {
 public:
  explicit StepBudget(uint64_t steps, uint64_t pattern_memory = kBudgetPatternMemory)
      : limit_(steps), left_(steps), pattern_memory_left_(pattern_memory) {}

  uint64_t limit() const { return limit_; }
  uint64_t used() const { return limit_ - left_; }
  // Whether an evaluation was refused for want of steps.
  bool spent() const { return spent_; }

 private:
  friend class Program;
  friend class detail::Machine;
  friend struct detail::BudgetAccess;
  uint64_t limit_;
  uint64_t left_;
  uint64_t pattern_memory_left_;
  bool spent_ = false;
};

// Why an evaluation stopped before its end: it ran more comprehension
// iterations than its environment allows, its step budget ran out, or the
// values it built passed the memory its environment allows.
enum class Stop : uint8_t { kNone, kIterations, kSteps, kMemory };

// What an evaluation that ran to its end gave an error for: a variable it
// read or a function it called that is bound to nothing (by its name), or
// anything else (kOther, with no name).
struct Failure {
  Fault fault = Fault::kOther;
  std::string name;

  friend bool operator==(const Failure&, const Failure&) = default;
};

// A variable of an environment.
struct Slot {
  uint32_t index = 0;
  friend bool operator==(Slot, Slot) = default;
};

// A handle: copies share one set of tables.
class Environment {
 public:
  Environment();

  // The slot of a variable, declaring it when it is new. Names may be
  // qualified ("a.b"): a compiled "a.b" then reads that variable.
  Slot declare(std::string_view name);
  std::optional<Slot> find(std::string_view name) const;
  std::string_view name(Slot slot) const;
  size_t variable_count() const;

  // Registers a host function under a name. A later definition of the same
  // name replaces the earlier one, for programs already compiled too. A host
  // function named like a standard function (size, int ...) takes its place
  // in texts compiled after the definition.
  void define(std::string_view name, HostFunction fn);

  // The namespace in which names are resolved: with container "a.b", the
  // name x reads the first declared of a.b.x, a.x and x; .x reads x only.
  void set_container(std::string_view container);

  // Most comprehension iterations one evaluation may run before it fails
  // (default ten million); a guard against expressions that would run for
  // hours.
  void set_iteration_limit(uint64_t limit);
  uint64_t iteration_limit() const;

  // Most bytes the values one evaluation builds may take (default 256 MiB),
  // counted as they are built, whether they are released before its end
  // or not.
  void set_memory_limit(uint64_t bytes);
  uint64_t memory_limit() const;

  // Parses and resolves a text. Fails only on a syntax error (the message
  // names the line and column), an over-long or over-deep text, or a
  // literal pattern of `matches` too large to compile. The literal patterns
  // are compiled here; with a budget, only while it has the steps each may
  // take (see StepBudget), the others when an evaluation first needs them.
  error::Result<Program> compile(std::string_view text, StepBudget* budget = nullptr);

 private:
  friend class Activation;
  std::shared_ptr<detail::EnvState> state_;
};

class Activation {
 public:
  explicit Activation(const Environment& env);
  ~Activation();
  Activation(Activation&&) noexcept;
  Activation& operator=(Activation&&) noexcept;

  // Binds a variable; binding it again replaces the value.
  void set(Slot slot, Value value);
  void unset(Slot slot);
  // Unbinds every variable and drops the function overrides.
  void clear();
  bool is_set(Slot slot) const {
    return slot.index < bound_.size() && bound_[slot.index] != 0;
  }
  const Value* get(Slot slot) const { return is_set(slot) ? &values_[slot.index] : nullptr; }

  // Overrides a host function of the environment for evaluations with this
  // activation alone (per-node data such as a node's dependency list).
  void define(std::string_view name, HostFunction fn);
  const HostFunction* override_for(uint32_t function) const;

  // Charges the steps of every later evaluation with this activation to
  // `budget` (none: no budget but the iteration limit). The budget must
  // outlive those evaluations; clear() keeps it.
  void charge_to(StepBudget* budget) { budget_ = budget; }
  StepBudget* budget() const { return budget_; }
  // Why the last evaluation with this activation stopped before its end;
  // kNone when it ran to its end, whatever its value.
  Stop stopped() const { return stopped_; }
  // What the last evaluation with this activation failed on, when it ran
  // to its end and gave an error; none otherwise.
  const std::optional<Failure>& failure() const { return failure_; }

  const detail::EnvState& env() const { return *env_; }
  detail::Scratch& scratch() const { return *scratch_; }

 private:
  std::shared_ptr<detail::EnvState> env_;
  std::vector<Value> values_;
  std::vector<uint8_t> bound_;
  std::vector<std::pair<uint32_t, HostFunction>> overrides_;
  std::unique_ptr<detail::Scratch> scratch_;
  StepBudget* budget_ = nullptr;
  mutable Stop stopped_ = Stop::kNone;
  mutable std::optional<Failure> failure_;
  friend class Program;
};

}  // namespace cel
