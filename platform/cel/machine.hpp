// The stack machine that runs compiled code. It never recurses on the shape
// of an expression: the only nested runs are the argument blocks of host
// functions, whose nesting the parser's depth cap bounds.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cel/code.hpp"
#include "platform/cel/environment.hpp"

namespace cel::detail {

// Thrown past everything (not a std::exception) when an evaluation runs more
// comprehension iterations than its environment allows.
struct IterationLimit {};
// Likewise when it would take more steps than its budget has left.
struct StepsSpent {};
// Likewise when the values it builds would pass its memory limit.
struct MemorySpent {};

class Machine {
 public:
  // `steps`: the steps left to the evaluation, counted down as it runs.
  Machine(const Code& code, const Activation& act, Scratch& scratch, uint64_t& steps);

  // Runs from `pc` to the next kEnd; the result is left on top of the stack.
  void run(uint32_t pc);

  Value& top() { return stack_[sp_ - 1]; }
  uint32_t depth() const { return sp_; }

  // Takes `n` steps, or stops the evaluation when fewer are left.
  void charge(uint64_t n) {
    if (n > steps_) throw StepsSpent{};
    steps_ -= n;
  }
  // Counts `bytes` the evaluation allocates, a step for each
  // kBytesPerStep of them, or stops it when they pass what its environment
  // allows. Memory new to the process costs more than the copy that fills
  // it (its pages are faulted in: 2 to 3 ns a byte, measured with
  // bench_formula_budget and `vorlix check`), so that a list's slot of 16
  // bytes takes four steps more than the one of the element it copies.
  void hold(uint64_t bytes) {
    if (bytes > memory_left_) throw MemorySpent{};
    memory_left_ -= bytes;
    charge(bytes / kBytesPerStep);
  }
  static constexpr uint64_t kBytesPerStep = 4;

 private:
  friend class cel::HostArgs;

  Value pop() { return std::move(stack_[--sp_]); }
  void push(Value v) { stack_[sp_++] = std::move(v); }
  void call_host(const Instr& in);
  void next_element(const Instr& in, uint32_t& pc);
  Value unbound(uint32_t slot) const;
  // The compiled form of a pattern of `matches`, charged to this
  // evaluation.
  const CompiledPattern* literal_pattern(PatternSlot& slot);
  std::shared_ptr<const CompiledPattern> dynamic_pattern(std::string_view text);
  std::shared_ptr<const CompiledPattern> compile_charged(std::string_view text);

  const Code& code_;
  const Activation& act_;
  Scratch& scratch_;
  Value* stack_;
  Value* locals_;
  uint32_t sp_ = 0;
  uint64_t budget_;
  uint64_t memory_left_;
  uint64_t& steps_;
};

}  // namespace cel::detail
