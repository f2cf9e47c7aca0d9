/*
 * Runs compiled CEL code on a stack machine and turns the outcome into a result. Program::evaluate
 * sizes the activation's scratch space (stack, locals, loop states), builds a Machine over the
 * shared step budget and runs it from instruction 0 to kEnd, then clears the scratch and maps an
 * error value or a stop to an error::Result. Machine::run dispatches each instruction, charging
 * steps with charge and memory with hold; these throw IterationLimit, StepsSpent or MemorySpent,
 * which unwind the whole run back to evaluate. Host functions pull their arguments through
 * HostArgs, which runs each argument's code block on the same machine when asked and records
 * failed arguments so their errors can be passed on. Patterns for matches are compiled on first
 * use, charged to the evaluation that compiles them, and kept in the code's pattern slot or in the
 * environment's cache.
 */
#include "platform/cel/machine.hpp"

#include <re2/re2.h>

#include <exception>
#include <memory>
#include <new>

#include "platform/cel/functions.hpp"
#include "platform/cel/operators.hpp"
#include "platform/cel/program.hpp"
#include "platform/cel/regex.hpp"

namespace cel {

namespace detail {

namespace {

// left && right once left is known not to be false.
Value and_values(const Value& left, const Value& right) {
  // A bool left is true here, so a bool or error right decides the result: true && false gives
  // false, true && error gives the error.
  if (left.is_bool()) {  // true
    if (right.is_bool() || right.is_error()) return right;
  } else if (right.is_bool() && !right.as_bool()) {
    return right;
  } else if (left.is_error()) {
    return left;
  }
  // What remains, such as true && 1 or 1 && true, has no overload.
  const Value args[] = {left, right};
  return no_overload("_&&_", args);
}

// left || right once left is known not to be true.
Value or_values(const Value& left, const Value& right) {
  // Mirrors and_values: a bool left is false here, so a bool or error right is the result, and a
  // true right absorbs a left error (error || true is true).
  if (left.is_bool()) {  // false
    if (right.is_bool() || right.is_error()) return right;
  } else if (right.is_bool() && right.as_bool()) {
    return right;
  } else if (left.is_error()) {
    return left;
  }
  const Value args[] = {left, right};
  return no_overload("_||_", args);
}

// The steps an operator or standard function takes beyond its own for an
// operand: one per byte of a string or bytes, one per element of a list or
// map (the work of comparing, joining or searching them).
uint64_t operand_steps(const Value& v) {
  // Only the top level is counted: a list of 3 long strings counts 3, a string "abc" counts 3, an
  // int counts 0.
  switch (v.kind()) {
    case Kind::kString:
    case Kind::kBytes: return v.text().size();
    case Kind::kList: return v.items().size();
    case Kind::kMap: return v.map_size();
    default: return 0;
  }
}

// What reading a file of the system's time zone database costs, the
// largest (100 KiB) included.
constexpr uint64_t kZoneSteps = 10'000;

// Equality and `in` involving these go through the charged comparison in run.
bool holds_items(const Value& v) { return v.is_list() || v.is_map(); }

// The bytes of the block `a + b` builds: two strings, bytes or lists
// joined (0 when one of them is empty: the other is passed on).
uint64_t joined_bytes(const Value& a, const Value& b) {
  // Mixed kinds build no joined block (the add is then a timestamp sum or an error), so nothing is
  // counted.
  if (a.kind() != b.kind()) return 0;
  switch (a.kind()) {
    case Kind::kString:
    case Kind::kBytes:
      // e.g. "ab" + "cde" holds sizeof(TextData) + 5 bytes; an empty side holds nothing.
      if (a.text().empty() || b.text().empty()) return 0;
      return sizeof(TextData) + a.text().size() + b.text().size();
    case Kind::kList:
      if (a.items().empty() || b.items().empty()) return 0;
      // e.g. lists of 2 and 3 items hold sizeof(ListData) plus 5 Value slots.
      return sizeof(ListData) + sizeof(Value) * (a.items().size() + b.items().size());
    default: return 0;
  }
}

// Whether `result` is a block built anew, not one of the arguments passed
// on (dyn(x), an error of an argument).
bool built_anew(const Value& result, std::span<const Value> args) {
  // A result with no block takes no heap, so there is nothing to count.
  const void* block = result.block();
  if (block == nullptr) return false;
  for (const Value& a : args) {
    // Sharing an argument's block means the call passed that block on rather than allocating a new
    // one.
    if (a.block() == block) return false;
  }
  return true;
}

bool is_false(const Value& v) { return v.is_bool() && !v.as_bool(); }
bool is_true(const Value& v) { return v.is_bool() && v.as_bool(); }

// The common case of arithmetic and comparison on two doubles, without the
// general dispatch.
bool double_fast_path(Op op, double x, double y, Value& out) {
  switch (op) {
    case Op::kAdd: out = Value::from_double(x + y); return true;
    case Op::kSub: out = Value::from_double(x - y); return true;
    case Op::kMul: out = Value::from_double(x * y); return true;
    case Op::kDiv: out = Value::from_double(x / y); return true;
    case Op::kLt: out = Value::from_bool(x < y); return true;
    case Op::kLe: out = Value::from_bool(x <= y); return true;
    case Op::kGt: out = Value::from_bool(x > y); return true;
    case Op::kGe: out = Value::from_bool(x >= y); return true;
    case Op::kEq: out = Value::from_bool(x == y); return true;
    case Op::kNe: out = Value::from_bool(x != y); return true;
    default: return false;
  }
}

}  // namespace

// stack_ and locals_ point into the scratch vectors, which evaluate sizes before building the
// machine; budget_ counts comprehension iterations and memory_left_ bytes, both from the
// environment, while steps_ refers to the shared step count.
Machine::Machine(const Code& code, const Activation& act, Scratch& scratch, uint64_t& steps)
    : code_(code),
      act_(act),
      scratch_(scratch),
      stack_(scratch.stack.data()),
      locals_(scratch.locals.data()),
      budget_(code.env->iteration_limit),
      memory_left_(code.env->memory_limit),
      steps_(steps) {}

Value Machine::unbound(uint32_t slot) const {
  // The slot travels with the error, so evaluate can report which variable was left unbound.
  return Value::unbound_error("unbound variable '" + code_.env->variables[slot] + "'", Fault::kUnboundVariable, slot);
}

// Nested runs started by HostArgs share stack_ and sp_, so each one leaves its result on top of
// what was already there.
void Machine::run(uint32_t pc) {
  const Instr* code = code_.code.data();
  for (;;) {
    const Instr& in = code[pc];
    switch (in.op) {
      case OpCode::kConst:
        push(code_.constants[in.a]);
        ++pc;
        break;
      case OpCode::kVar: {
        const Value* v = act_.get(Slot{in.a});
        // An unbound variable becomes an error value rather than an exception, so && and || can
        // still absorb it.
        push(v != nullptr ? *v : unbound(in.a));
        ++pc;
        break;
      }
      case OpCode::kLocal:
        push(locals_[in.a]);
        ++pc;
        break;
      case OpCode::kSelect: {
        Value& t = top();
        // A nonzero in.x marks a presence test, which yields a bool instead of the field's value.
        t = select_field(t, code_.constants[in.a], in.x != 0);
        ++pc;
        break;
      }
      case OpCode::kUnary: {
        Value& t = top();
        t = apply_unary(static_cast<Op>(in.x), t);
        ++pc;
        break;
      }
      case OpCode::kBinary: {
        Value right = pop();
        Value& left = top();
        auto op = static_cast<Op>(in.x);
        // Two doubles take the fast path, which charges nothing beyond what the instruction was
        // already charged and never fails; every other pair is first charged by operand size.
        if (!(left.is_double() && right.is_double() &&
              double_fast_path(op, left.as_double(), right.as_double(), left))) {
          charge(operand_steps(left) + operand_steps(right));
          // Equality and `in` involving a list or map are charged per element visited, since lists
          // sharing items can make a comparison visit far more than their top-level sizes.
          if ((op == Op::kEq || op == Op::kNe || op == Op::kIn) && (holds_items(left) || holds_items(right))) {
            // Lists may share their items: what a comparison visits is
            // charged as it goes, within the steps left.
            std::optional<Value> r = apply_equality_within(op, left, right, steps_);
            // An empty result means the allowance ran out partway through the comparison.
            if (!r) throw StepsSpent{};
            left = std::move(*r);
          } else {
            // Only + builds a new text or list block, so only it holds memory before the call.
            if (op == Op::kAdd) hold(joined_bytes(left, right));
            left = apply_binary(op, left, right);
          }
        }
        ++pc;
        break;
      }
      // A false left stays on the stack as the result and the jump skips the right operand;
      // otherwise the right is evaluated and kAndJoin combines the two.
      case OpCode::kAndJump: pc = is_false(top()) ? in.a : pc + 1; break;
      case OpCode::kOrJump: pc = is_true(top()) ? in.a : pc + 1; break;
      case OpCode::kAndJoin: {
        Value right = pop();
        Value& left = top();
        // Left is never false here; and_values settles true, error and other kinds.
        left = and_values(left, right);
        ++pc;
        break;
      }
      case OpCode::kOrJoin: {
        Value right = pop();
        Value& left = top();
        left = or_values(left, right);
        ++pc;
        break;
      }
      case OpCode::kCondJump: {
        Value cond = pop();
        // A bool picks the branch: true falls through to the first, false jumps to in.a; any other
        // value becomes the result at in.b, past both branches.
        if (cond.is_bool()) {
          pc = cond.as_bool() ? pc + 1 : in.a;
        } else {
          push(cond.is_error() ? std::move(cond)
                               : no_overload("_?_:_", std::span<const Value>(&cond, 1)));
          pc = in.b;
        }
        break;
      }
      case OpCode::kJump: pc = in.a; break;
      case OpCode::kList: {
        std::vector<Value> items;
        items.reserve(in.a);
        // The in.a items are the top in.a stack slots, in order; first points at the earliest.
        Value* first = stack_ + sp_ - in.a;
        const Value* error = nullptr;
        // The first error among the items becomes the value of the whole list, e.g. [1, error, 2]
        // evaluates to that error and holds no memory.
        for (uint32_t i = 0; i < in.a && error == nullptr; ++i) {
          if (first[i].is_error()) error = &first[i];
        }
        Value result;
        if (error != nullptr) {
          result = *error;
        } else {
          hold(sizeof(ListData) + sizeof(Value) * in.a);
          for (uint32_t i = 0; i < in.a; ++i) items.push_back(std::move(first[i]));
          result = Value::from_list(std::move(items));
        }
        while (sp_ > static_cast<uint32_t>(first - stack_)) pop();
        push(std::move(result));
        ++pc;
        break;
      }
      case OpCode::kMap: {
        // Keys and values alternate on the stack, key first, so 2 * in.a slots belong to the map.
        Value* first = stack_ + sp_ - 2 * in.a;
        // Each key is hashed and compared: a step for each and for each of
        // its bytes.
        uint64_t key_steps = in.a;
        // e.g. {"ab": 1, "c": 2} charges 2 + 2 + 1 = 5 steps.
        for (uint32_t i = 0; i < in.a; ++i) key_steps += operand_steps(first[2 * i]);
        // Keys are charged before the error check, so a map that ends up an error still pays for
        // them.
        charge(key_steps);
        Value result;
        for (uint32_t i = 0; i < 2 * in.a; ++i) {
          if (first[i].is_error()) {
            result = first[i];
            break;
          }
        }
        if (!result.is_error()) {
          std::vector<std::pair<Value, Value>> entries;
          entries.reserve(in.a);
          for (uint32_t i = 0; i < in.a; ++i) {
            entries.emplace_back(std::move(first[2 * i]), std::move(first[2 * i + 1]));
          }
          result = Value::from_map(std::move(entries));
          hold(result.block_bytes());  // no larger than its entries on the stack
        }
        while (sp_ > static_cast<uint32_t>(first - stack_)) pop();
        push(std::move(result));
        ++pc;
        break;
      }
      case OpCode::kBuiltin: {
        // The in.a arguments are the top stack slots, in call order.
        Value* args = stack_ + sp_ - in.a;
        Value result;
        uint64_t steps = 0;
        // The first error argument becomes the result; only the arguments before it add to the
        // steps.
        for (uint32_t i = 0; i < in.a; ++i) {
          if (args[i].is_error()) {
            result = args[i];
            break;
          }
          steps += operand_steps(args[i]);
        }
        auto b = static_cast<Builtin>(in.x);
        // A time zone given by name is read from the zone database.
        if (in.a == 2 && b >= Builtin::kGetFullYear) steps += kZoneSteps;
        // Charged before the call, and even when an argument is an error.
        charge(steps);
        if (!result.is_error()) {
          std::shared_ptr<const CompiledPattern> dynamic;
          const re2::RE2* regex = nullptr;
          std::string_view regex_error;
          // For matches, a nonzero in.b names a pattern compiled into the code (slot in.b - 1);
          // otherwise a string second argument is compiled at run time or taken from the
          // environment's cache.
          if (b == Builtin::kMatches) {
            const CompiledPattern* pattern = nullptr;
            if (in.b != 0) {
              pattern = literal_pattern(*code_.regexes[in.b - 1]);
            } else if (in.a == 2 && args[1].is_string()) {
              dynamic = dynamic_pattern(args[1].text());
              pattern = dynamic.get();
            }
            if (pattern != nullptr) {
              regex = pattern->re.get();
              regex_error = pattern->error;
              // Matching is charged by the subject's length only when the pattern compiled; a
              // failed compile leaves regex null and its error text goes to call_builtin.
              if (regex != nullptr && args[0].is_string()) {
                charge(pattern_match_steps(*regex, args[0].text().size()));
              }
            }
          }
          result = call_builtin(b, std::span<const Value>(args, in.a), regex, regex_error);
          // Memory is counted only for a result the call allocated, with the block's own size.
          if (built_anew(result, std::span<const Value>(args, in.a))) hold(result.block_bytes());
        }
        while (sp_ > static_cast<uint32_t>(args - stack_)) pop();
        push(std::move(result));
        ++pc;
        break;
      }
      case OpCode::kHost:
        // The function runs its argument blocks as it asks for them, so execution resumes at the
        // site's resume point past those blocks.
        call_host(in);
        pc = code_.hosts[in.a].resume;
        break;
      case OpCode::kError:
        push(code_.constants[in.a]);
        ++pc;
        break;
      case OpCode::kEnd: return;
      case OpCode::kLoopBegin: {
        Value range = pop();
        // Loop state lives in a per-loop scratch slot, so nested comprehensions do not overwrite
        // each other's range or position.
        if (range.is_list() || range.is_map()) {
          LoopState& st = scratch_.loops[in.a];
          st.range = std::move(range);
          st.next = 0;
          ++pc;
        } else {
          // The error becomes the comprehension's result at in.b, skipping the loop entirely.
          push(range.is_error() ? std::move(range)
                                : Value::error("a comprehension needs a list or a map, not " +
                                               std::string(kind_name(range.kind()))));
          pc = in.b;
        }
        break;
      }
      case OpCode::kLoopNext: next_element(in, pc); break;
      case OpCode::kLoopEnd:
        // Dropping the range gives up its reference as soon as the loop ends.
        scratch_.loops[in.a].range = Value();
        ++pc;
        break;
      case OpCode::kAccuInit: {
        Value& accu = locals_[in.a];
        // in.x picks the start: 0 true, 1 false, 2 a count of 0, 3 an empty list, any other an
        // empty map.
        switch (in.x) {
          case 0: accu = Value::from_bool(true); break;
          case 1: accu = Value::from_bool(false); break;
          case 2: accu = Value::from_int(0); break;
          case 3: accu = Value::from_list({}); break;
          default: accu = Value::from_map({}); break;
        }
        ++pc;
        break;
      }
      case OpCode::kAllStep: {
        Value p = pop();
        Value& accu = locals_[in.a];
        // A false predicate ends the loop early at in.b; an error keeps it going so a later false
        // still wins: over [error, false] the result is false.
        accu = and_values(accu, p);
        pc = is_false(accu) ? in.b : pc + 1;
        break;
      }
      case OpCode::kExistsStep: {
        Value p = pop();
        Value& accu = locals_[in.a];
        // Mirrors the all step: a true ends the loop, and over [error, true] the result is true.
        accu = or_values(accu, p);
        pc = is_true(accu) ? in.b : pc + 1;
        break;
      }
      case OpCode::kCountStep: {
        Value p = pop();
        Value& accu = locals_[in.a];
        // Counts true predicates; any non-bool stops the loop with an error as the accumulator.
        // kOneResult then turns the count into count == 1.
        if (p.is_bool()) {
          if (p.as_bool()) accu = Value::from_int(accu.as_int() + 1);
          ++pc;
        } else {
          accu = p.is_error() ? std::move(p)
                              : no_overload("exists_one", std::span<const Value>(&p, 1));
          pc = in.b;
        }
        break;
      }
      case OpCode::kFilter: {
        Value p = pop();
        // True continues to the append, false jumps to in.b past it; any other value ends the
        // filter at in.c with an error as the accumulator.
        if (p.is_bool()) {
          pc = p.as_bool() ? pc + 1 : in.b;
        } else {
          locals_[in.a] = p.is_error() ? std::move(p)
                                       : no_overload("filter", std::span<const Value>(&p, 1));
          pc = in.c;
        }
        break;
      }
      case OpCode::kAppend: {
        Value v = pop();
        Value& accu = locals_[in.a];
        if (v.is_error()) {
          accu = std::move(v);
          pc = in.b;
          break;
        }
        // A shared accumulator is copied before it is changed, so appending never alters a list
        // visible elsewhere.
        if (!accu.unique()) {
          // A copy: a step and a slot for each item.
          charge(accu.items().size());
          hold(sizeof(ListData) + sizeof(Value) * accu.items().size());
          accu = Value::from_list(std::vector<Value>(accu.items().begin(), accu.items().end()));
        }
        std::vector<Value>& items = accu.mutable_list()->items;
        // A full vector reallocates on push_back; it is charged as twice the capacity, at least
        // one slot, e.g. capacity 4 holds 8 slots.
        if (items.size() == items.capacity()) {
          // The block grows: the slots of the larger one.
          hold(sizeof(Value) * std::max<size_t>(1, 2 * items.capacity()));
        }
        items.push_back(std::move(v));
        ++pc;
        break;
      }
      case OpCode::kInsert: {
        Value v = pop();
        Value& accu = locals_[in.a];
        const Value& key = locals_[in.c];
        // The key is charged even when the value turns out to be an error.
        charge(operand_steps(key));
        if (v.is_error()) {
          accu = std::move(v);
          pc = in.b;
          break;
        }
        // Kinds that is_key_kind rejects end the comprehension with an error.
        if (!is_key_kind(key.kind())) {
          accu = Value::error("unsupported key type " + std::string(kind_name(key.kind())));
          pc = in.b;
          break;
        }
        if (!accu.unique()) {
          // A copy: a step for each entry, and its block.
          charge(accu.map_size());
          hold(accu.block_bytes());
          Value copy = Value::from_map({});
          for (const auto& [k, e] : accu.map().entries) copy.mutable_map()->insert(k, e);
          accu = std::move(copy);
        }
        {
          const auto& entries = accu.map().entries;
          // The block grows: the larger entries, and the index beside them.
          if (entries.size() == entries.capacity()) {
            // Growth is charged as twice the capacity, each entry with two int32 index slots:
            // capacity 4 holds 8 × (entry size + 8) bytes.
            hold((sizeof(entries[0]) + 2 * sizeof(int32_t)) * std::max<size_t>(1, 2 * entries.capacity()));
          }
        }
        // insert returning false means the key is already present, which ends the comprehension
        // with an error naming the key.
        if (!accu.mutable_map()->insert(key, std::move(v))) {
          accu = Value::error("Failed with repeated key " + debug_string(key));
          pc = in.b;
          break;
        }
        ++pc;
        break;
      }
      case OpCode::kOneResult: {
        Value& t = top();
        // Only an int count is compared with 1; an error accumulator passes through unchanged.
        if (t.is_int()) t = Value::from_bool(t.as_int() == 1);
        ++pc;
        break;
      }
    }
  }
}

// Binds the next element of the loop's range to its locals, or jumps to in.b once the range is
// exhausted. For a list with two variables the first gets the index and the second the item; for a
// map they get key and value. Each iteration also charges the body's instruction count, e.g. 12
// steps for a 12-instruction body.
void Machine::next_element(const Instr& in, uint32_t& pc) {
  LoopState& st = scratch_.loops[in.a];
  const LoopVars& vars = code_.loops[in.c];
  size_t size = st.range.is_list() ? st.range.items().size() : st.range.map_size();
  if (st.next >= size) {
    pc = in.b;
    return;
  }
  // The check precedes the decrement, so a limit of N allows N iterations and throws on the next
  // one.
  if (budget_-- == 0) throw IterationLimit{};
  charge(in.b - pc);  // the body, from here to the loop's end
  uint32_t i = st.next++;
  if (st.range.is_list()) {
    const Value& item = st.range.items()[i];
    if (vars.second == kNoLocal) {
      locals_[vars.first] = item;
    } else {
      locals_[vars.first] = Value::from_int(i);
      locals_[vars.second] = item;
    }
  } else {
    const auto& entry = st.range.map().entries[i];
    locals_[vars.first] = entry.first;
    if (vars.second != kNoLocal) locals_[vars.second] = entry.second;
  }
  ++pc;
}

// Compiles a pattern charged to this evaluation and counts its memory against the activation's
// budget when there is one.
std::shared_ptr<const CompiledPattern> Machine::compile_charged(std::string_view text) {
  // The most the compile may cost is taken before RE2 runs, the rest given
  // back once its program is known.
  const uint64_t reserve = pattern_compile_reserve(text);
  charge(reserve);
  auto compiled = std::make_shared<const CompiledPattern>(compile_pattern(text));
  // Refund: a reserve of 500 against an actual cost of 120 gives back 380; a cost above the
  // reserve refunds nothing.
  steps_ += reserve - std::min(reserve, pattern_compile_steps(*compiled, text));
  StepBudget* budget = act_.budget();
  // A budget that refuses the pattern's memory ends the evaluation as if its steps were spent.
  if (budget != nullptr && !BudgetAccess::hold_pattern(*budget, pattern_memory(*compiled, text))) {
    throw StepsSpent{};
  }
  return compiled;
}

const CompiledPattern* Machine::literal_pattern(PatternSlot& slot) {
  // The acquire load makes a pattern published by another thread visible complete; a pattern
  // already present is used at no charge.
  const CompiledPattern* ready = slot.ready.load(std::memory_order_acquire);
  if (ready != nullptr) return ready;
  return slot.keep(compile_charged(slot.text));
}

std::shared_ptr<const CompiledPattern> Machine::dynamic_pattern(std::string_view text) {
  // Patterns built at run time are cached in the environment by text; a hit costs nothing, a miss
  // is compiled, charged and stored.
  std::shared_ptr<const CompiledPattern> found = code_.env->find_regex(text);
  if (found) return found;
  found = compile_charged(text);
  code_.env->keep_regex(text, found);
  return found;
}

// An activation's override comes before the environment's function; with neither, the result is an
// unbound-function error carrying the function's index. Everything the argument blocks pushed
// above base is popped afterwards, so only the result remains.
void Machine::call_host(const Instr& in) {
  const HostSite& site = code_.hosts[in.a];
  const auto& entry = code_.env->functions[site.function];
  const HostFunction* fn = act_.override_for(site.function);
  if (fn == nullptr && entry.fn) fn = &entry.fn;
  uint32_t base = sp_;
  Value result;
  if (fn == nullptr) {
    result = Value::unbound_error("unbound function '" + entry.name + "'", Fault::kUnboundFunction, site.function);
  } else {
    HostArgs args(*this, site, entry.name);
    try {
      // Only std::exception is caught: the machine's stop signals are not std::exceptions, so they
      // pass through the function to evaluate.
      error::Result<Value> r = (*fn)(args);
      if (r.ok()) {
        result = std::move(*r);
      } else if (const Value* failed = args.failed_argument(r.error())) {
        // The function passed on the error of an argument: it stays what
        // it was (a variable bound to nothing is still one), in the words
        // the function gives it.
        result = r.error().chain().size() == 1
                     ? *failed
                     : Value::unbound_error(r.error().message(), failed->fault(), failed->fault_index());
      } else {
        // Any other failure is a plain error, with no fault attached.
        result = Value::error(r.error().message());
      }
    } catch (const std::exception& e) {
      result = Value::error("function '" + entry.name + "' failed: " + e.what());
    }
  }
  while (sp_ > base) pop();
  push(std::move(result));
}

}  // namespace detail

// --- host arguments ---------------------------------------------------------

const Value* HostArgs::next(error::Result<Value>* err) {
  // e.g. asking for a third argument of a two-argument call reports argument 3, called with 2.
  if (next_ >= site_->args.size()) {
    *err = error::Error("function '" + std::string(name_) + "' is missing argument " +
                        std::to_string(next_ + 1) + " (called with " +
                        std::to_string(site_->args.size()) + ")");
    return nullptr;
  }
  // The argument's value stays on the stack until call_host pops back to its base, so the pointer
  // returned stays usable while the function runs.
  machine_->run(site_->args[next_++]);
  const Value* v = &machine_->top();
  if (v->is_error()) {
    *err = error::Error(std::string(v->text()), kFailedArgument + next_);
    failed_.emplace_back(next_, *v);
    return nullptr;
  }
  return v;
}

const Value* HostArgs::failed_argument(const error::Error& error) const {
  // Codes at or below kFailedArgument are not argument failures.
  if (error.code() <= kFailedArgument) return nullptr;
  const uint32_t number = error.code() - kFailedArgument;
  for (const auto& [argument, value] : failed_) {
    if (argument == number) return &value;
  }
  return nullptr;
}

error::Result<double> HostArgs::number() {
  error::Result<Value> err = Value();
  const Value* v = next(&err);
  if (v == nullptr) return std::move(err).error();
  if (!v->is_double()) {
    // next_ has already advanced, so it is the 1-based number of this argument.
    return error::Error("function '" + std::string(name_) + "' argument " +
                        std::to_string(next_) + " must be a double, not " +
                        std::string(kind_name(v->kind())));
  }
  return v->as_double();
}

error::Result<std::string_view> HostArgs::text() {
  error::Result<Value> err = Value();
  const Value* v = next(&err);
  if (v == nullptr) return std::move(err).error();
  if (!v->is_string()) {
    return error::Error("function '" + std::string(name_) + "' argument " +
                        std::to_string(next_) + " must be a string, not " +
                        std::string(kind_name(v->kind())));
  }
  return v->text();
}

error::Result<Value> HostArgs::value() {
  error::Result<Value> err = Value();
  const Value* v = next(&err);
  // The argument's error comes back as the Result itself, its code included.
  if (v == nullptr) return err;
  return *v;
}

// Host work drawn from the same budget; running out throws StepsSpent through the function.
void HostArgs::charge(uint64_t steps) { machine_->charge(steps); }

size_t HostArgs::size() const { return site_->args.size(); }

std::string_view HostArgs::function() const { return name_; }

// --- evaluation ---------------------------------------------------------------

namespace {
std::string memory_stop_message(uint64_t limit) {
  return "evaluation stopped: the values it built passed the " + std::to_string(limit) +
         " bytes of memory an evaluation may take";
}
}  // namespace

// Resets the activation's stop state, sizes the scratch for this code, runs it, and maps each kind
// of stop to an error message.
error::Result<Value> Program::evaluate(const Activation& act) const {
  act.stopped_ = Stop::kNone;
  act.failure_.reset();
  if (!code_) return error::Error("empty program");
  const detail::Code& code = *code_;
  if (&act.env() != code.env.get()) {
    return error::Error("the activation belongs to another environment");
  }
  // A host function that evaluates another program with the same activation
  // gets scratch space of its own.
  detail::Scratch* scratch = &act.scratch();
  std::unique_ptr<detail::Scratch> own;
  // busy means an outer evaluation of this activation is using the scratch; a nested one allocates
  // its own.
  if (scratch->busy) {
    own = std::make_unique<detail::Scratch>();
    scratch = own.get();
  }
  if (scratch->stack.size() < code.max_stack + 1) scratch->stack.resize(code.max_stack + 1);
  if (scratch->locals.size() < code.max_locals) scratch->locals.resize(code.max_locals);
  if (scratch->loops.size() < code.max_loops) scratch->loops.resize(code.max_loops);
  scratch->busy = true;

  // The steps are counted down where the budget keeps them, so that an
  // evaluation nested in a host function counts against the same steps.
  uint64_t unlimited = UINT64_MAX;
  StepBudget* budget = act.budget_;
  // Without a budget the charges draw on a local UINT64_MAX that no other evaluation sees.
  uint64_t& steps = budget != nullptr ? budget->left_ : unlimited;
  detail::Machine machine(code, act, *scratch, steps);
  Value result;
  std::string failure;
  Stop stop = Stop::kNone;
  try {
    // Every instruction of the program is charged once up front; loop bodies are charged again per
    // iteration.
    machine.charge(code.code.size());
    machine.run(0);
    result = std::move(machine.top());
  } catch (const detail::IterationLimit&) {
    stop = Stop::kIterations;
    failure = "evaluation stopped after " + std::to_string(code.env->iteration_limit) +
              " comprehension iterations";
  } catch (const detail::StepsSpent&) {
    // Spent for good: nothing charged to the budget runs any more, however
    // few steps it would take.
    stop = Stop::kSteps;
    failure = "evaluation stopped: its budget of steps is spent";
    if (budget != nullptr) {
      budget->left_ = 0;
      budget->spent_ = true;
      failure = "evaluation stopped: its budget of " + std::to_string(budget->limit_) + " steps is spent";
    }
  } catch (const detail::MemorySpent&) {
    stop = Stop::kMemory;
    failure = memory_stop_message(code.env->memory_limit);
  } catch (const std::bad_alloc&) {
    failure = "evaluation ran out of memory";
  } catch (const std::length_error&) {
    failure = "evaluation ran out of memory";
  }
  // Release what the evaluation held, so that values do not outlive it. A
  // normal run leaves the stack empty; a stopped one may not.
  if (!failure.empty()) {
    for (uint32_t i = 0; i <= code.max_stack; ++i) scratch->stack[i] = Value();
  }
  for (uint32_t i = 0; i < code.max_locals; ++i) scratch->locals[i] = Value();
  for (uint32_t i = 0; i < code.max_loops; ++i) scratch->loops[i].range = Value();
  scratch->busy = false;
  act.stopped_ = stop;

  if (!failure.empty()) return error::Error(std::move(failure));
  if (result.is_error()) {
    // Only unbound variable and function errors carry a usable index; a valid one records the name
    // in failure_, otherwise failure_ is left empty.
    const Fault fault = result.fault();
    const uint32_t index = result.fault_index();
    std::string name;
    if (fault == Fault::kUnboundVariable && index < code.env->variables.size()) name = code.env->variables[index];
    if (fault == Fault::kUnboundFunction && index < code.env->functions.size()) name = code.env->functions[index].name;
    act.failure_ = name.empty() ? Failure{} : Failure{fault, std::move(name)};
    return error::Error(std::string(result.text()));
  }
  return result;
}

namespace {
// Returned by reference for an empty program, so it must outlive every caller.
const std::vector<std::string> kNoNames;
}

const std::vector<std::string>& Program::variables() const {
  return code_ ? code_->variables : kNoNames;
}
const std::vector<std::string>& Program::functions() const {
  return code_ ? code_->functions : kNoNames;
}
std::string_view Program::source() const { return code_ ? std::string_view(code_->source) : ""; }

}  // namespace cel
