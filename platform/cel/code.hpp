// Internal representation shared by the compiler and the evaluator: the
// environment's tables, the instructions of a compiled program and the
// evaluator's scratch space.
//
// A program is a flat list of instructions for a stack machine. Operators
// pop their operands and push their result; && and || and ?: jump over the
// operand they do not need; a comprehension keeps its loop state in the
// scratch space and its variables in numbered locals. Arguments of host
// functions are compiled as separate blocks that end in kEnd and are run
// only when the function asks for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cel/environment.hpp"
#include "platform/cel/host.hpp"
#include "platform/cel/regex.hpp"
#include "platform/cel/value.hpp"

namespace re2 {
class RE2;
}

namespace cel::detail {

struct EnvState {
  std::vector<std::string> variables;
  std::map<std::string, uint32_t, std::less<>> variable_slots;
  struct Function {
    std::string name;
    HostFunction fn;  // empty: named by a program but never defined
  };
  std::vector<Function> functions;
  std::map<std::string, uint32_t, std::less<>> function_slots;
  std::string container;
  uint64_t iteration_limit = kDefaultIterationLimit;
  uint64_t memory_limit = kDefaultMemoryLimit;

  uint32_t declare(std::string_view name);
  uint32_t function_slot(std::string_view name);
  // Compiled patterns of `matches` calls whose pattern is not a literal,
  // at most 64 of them: the one kept for `pattern`, if
  // any, and the keeping of one compiled.
  std::shared_ptr<const CompiledPattern> find_regex(std::string_view pattern) const;
  void keep_regex(std::string_view pattern, std::shared_ptr<const CompiledPattern> compiled) const;

 private:
  mutable std::mutex regex_mu_;
  mutable std::map<std::string, std::shared_ptr<const CompiledPattern>, std::less<>> regex_cache_;
};

enum class OpCode : uint8_t {
  kConst,     // push constants[a]
  kVar,       // push variable slot a
  kLocal,     // push local a
  kSelect,    // pop map, push its field constants[a]; x = 1: has()
  kUnary,     // x = Op
  kBinary,    // x = Op
  kAndJump,   // top is false: jump to a
  kAndJoin,   // pop right, left; push left && right
  kOrJump,    // top is true: jump to a
  kOrJoin,    // pop right, left; push left || right
  kCondJump,  // pop condition: true continues, false jumps to a, else push error, jump to b
  kJump,      // to a
  kList,      // pop a values, push a list
  kMap,       // pop a key/value pairs, push a map
  kBuiltin,   // x = Builtin, a = argument count, b = regexes index + 1 (0: none)
  kHost,      // call hosts[a], push its result, continue at its resume address
  kError,     // push the error constants[a]
  kEnd,       // end of the program or of an argument block
  // Comprehensions; loops[c] names the locals, a the loop depth.
  kLoopBegin,  // pop range into loop state a; not a list or map: push error, jump to b
  kLoopNext,   // next element into the loop variables, or jump to b when done
  kLoopEnd,    // release loop state a
  kAccuInit,   // local a = x (0 true, 1 false, 2 int 0, 3 [], 4 {})
  kAllStep,    // pop p; accu a = accu && p; jump to b when false
  kExistsStep, // pop p; accu a = accu || p; jump to b when true
  kCountStep,  // pop p; true: accu a += 1; error or not bool: accu = error, jump to b
  kFilter,     // pop p; false: jump to b; error or not bool: accu a = error, jump to c
  kAppend,     // pop v; append to list accu a, or on error accu = v and jump to b
  kInsert,     // pop v; accu a [local c] = v, or on error accu = v and jump to b
  kOneResult,  // pop count, push count == 1 (an error passes)
};

struct Instr {
  OpCode op;
  uint8_t x = 0;
  uint16_t pad = 0;
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t c = 0;
};
static_assert(sizeof(Instr) == 16);

inline constexpr uint32_t kNoLocal = UINT32_MAX;

struct HostSite {
  uint32_t function = 0;      // EnvState::functions index
  std::vector<uint32_t> args; // start of each argument block
  uint32_t resume = 0;        // address after the blocks
};

// A literal pattern of `matches`, compiled once: by the compile of its
// program, or by the first evaluation that needs it.
struct PatternSlot {
  std::string text;
  std::atomic<const CompiledPattern*> ready{nullptr};  // set once
  std::mutex mutex;                                    // over `held`
  std::shared_ptr<const CompiledPattern> held;

  // Keeps `compiled` unless another was kept first; the one kept.
  const CompiledPattern* keep(std::shared_ptr<const CompiledPattern> compiled) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!held) {
      held = std::move(compiled);
      ready.store(held.get(), std::memory_order_release);
    }
    return held.get();
  }
};

// What a compile or an evaluation takes from a step budget: steps, which it
// may give back, and the memory of the patterns it compiles.
struct BudgetAccess {
  static uint64_t& steps_left(StepBudget& budget) { return budget.left_; }
  static void spend(StepBudget& budget) {
    budget.left_ = 0;
    budget.spent_ = true;
  }
  // False, holding nothing, when `bytes` would pass what is left.
  static bool hold_pattern(StepBudget& budget, uint64_t bytes) {
    if (bytes > budget.pattern_memory_left_) return false;
    budget.pattern_memory_left_ -= bytes;
    return true;
  }
};

struct LoopVars {
  uint32_t first = kNoLocal;   // element, or key/index with two variables
  uint32_t second = kNoLocal;  // value with two variables
};


struct Code {
  std::string source;
  std::vector<Instr> code;
  std::vector<Value> constants;
  std::vector<HostSite> hosts;
  std::vector<LoopVars> loops;
  // The literal patterns of `matches`, each in a block of its own.
  std::vector<std::unique_ptr<PatternSlot>> regexes;
  uint32_t max_stack = 0;
  uint32_t max_locals = 0;
  uint32_t max_loops = 0;
  std::vector<std::string> variables;
  std::vector<std::string> functions;
  std::shared_ptr<EnvState> env;
};

struct LoopState {
  Value range;
  uint32_t next = 0;
};

// The evaluator's working memory, kept by an activation between evaluations.
struct Scratch {
  std::vector<Value> stack;
  std::vector<Value> locals;
  std::vector<LoopState> loops;
  bool busy = false;
};

}  // namespace cel::detail
