// Turns a syntax tree into the instructions of code.hpp: names resolve to
// variable slots, comprehension locals, type constants or functions; calls
// and operators on constants are computed here once; literal regular
// expressions are compiled here once.
#include <algorithm>
#include <optional>
#include <set>

#include "platform/cel/code.hpp"
#include "platform/cel/environment.hpp"
#include "platform/cel/functions.hpp"
#include "platform/cel/operators.hpp"
#include "platform/cel/parser.hpp"
#include "platform/cel/program.hpp"

namespace cel {

namespace detail {
namespace {

std::optional<TypeId> type_denotation(std::string_view name) {
  static constexpr std::pair<std::string_view, TypeId> kTypes[] = {
      {"null_type", TypeId::kNullType},
      {"bool", TypeId::kBool},
      {"int", TypeId::kInt},
      {"uint", TypeId::kUint},
      {"double", TypeId::kDouble},
      {"string", TypeId::kString},
      {"bytes", TypeId::kBytes},
      {"list", TypeId::kList},
      {"map", TypeId::kMap},
      {"type", TypeId::kType},
      {"google.protobuf.Duration", TypeId::kDuration},
      {"google.protobuf.Timestamp", TypeId::kTimestamp},
  };
  for (const auto& [n, id] : kTypes) {
    // Implements the shared name tables, the pattern cache and the per-evaluation bindings.
    // Environment methods forward to one shared EnvState, so copies of an Environment and every
    // program compiled from it see the same slots and functions. An Activation sizes its value and
    // bound vectors to the variables declared when it is made. It grows them when a later slot,
    // such as one declared by a compile, is set. Function overrides are kept per activation in a
    // short list keyed by function slot.
    if (n == name) return id;
  }
  return std::nullopt;
}

class Compiler {
 public:
  Compiler(const Ast& ast, EnvState& env, Code& out)
      : ast_(ast), env_(env), out_(out), folded_(ast.nodes.size()), fold_state_(ast.nodes.size(), 0) {}

  void run() {
    emit_node(ast_.root);
    emit({OpCode::kEnd}, 0);
    out_.variables.assign(variables_.begin(), variables_.end());
    out_.functions.assign(functions_.begin(), functions_.end());
  }

 private:
  // --- emission -------------------------------------------------------------
  uint32_t here() const { return static_cast<uint32_t>(out_.code.size()); }
  uint32_t emit(Instr in, int stack_effect) {
    out_.code.push_back(in);
    depth_ += stack_effect;
    out_.max_stack = std::max(out_.max_stack, static_cast<uint32_t>(std::max(depth_, 0)));
    return here() - 1;
  }
  uint32_t constant(Value v) {
    out_.constants.push_back(std::move(v));
    return static_cast<uint32_t>(out_.constants.size() - 1);
  }
  void push_const(Value v) { emit({OpCode::kConst, 0, 0, constant(std::move(v))}, 1); }
  uint32_t alloc_local() {
    uint32_t l = locals_++;
    out_.max_locals = std::max(out_.max_locals, locals_);
    return l;
  }

  void emit_node(int32_t id) {
    if (const Value* v = fold(id)) {
      push_const(*v);
      return;
    }
    const Node& n = ast_.nodes[id];
    switch (n.kind) {
      case NodeKind::kLiteral: push_const(n.literal); return;
      case NodeKind::kIdent: emit_chain(id); return;
      case NodeKind::kSelect:
        if (!n.test_only && is_chain(id)) {
          emit_chain(id);
          return;
        }
        emit_node(n.kids[0]);
        emit({OpCode::kSelect, uint8_t(n.test_only), 0, constant(Value::from_string(n.name))}, 0);
        return;
      case NodeKind::kCall: emit_call(n); return;
      case NodeKind::kList:
        for (int32_t k : n.kids) emit_node(k);
        emit({OpCode::kList, 0, 0, uint32_t(n.kids.size())}, 1 - int(n.kids.size()));
        return;
      case NodeKind::kMap:
        for (int32_t k : n.kids) emit_node(k);
        emit({OpCode::kMap, 0, 0, uint32_t(n.kids.size() / 2)}, 1 - int(n.kids.size()));
        return;
      case NodeKind::kStruct:
        emit({OpCode::kError, 0, 0,
              constant(Value::error("message literal " + n.name + "{...} is not supported"))},
             1);
        return;
      case NodeKind::kComprehension: emit_comprehension(n); return;
    }
  }

  // --- names ----------------------------------------------------------------
  bool is_chain(int32_t id) const {
    while (ast_.nodes[id].kind == NodeKind::kSelect) {
      if (ast_.nodes[id].test_only) return false;
      id = ast_.nodes[id].kids[0];
    }
    return ast_.nodes[id].kind == NodeKind::kIdent;
  }

  // a.b.c: the names root first, and whether the root had a leading dot.
  std::vector<std::string_view> chain_parts(int32_t id, bool& absolute) const {
    std::vector<std::string_view> parts;
    while (ast_.nodes[id].kind == NodeKind::kSelect) {
      parts.push_back(ast_.nodes[id].name);
      id = ast_.nodes[id].kids[0];
    }
    parts.push_back(ast_.nodes[id].name);
    absolute = ast_.nodes[id].absolute;
    std::reverse(parts.begin(), parts.end());
    return parts;
  }

  static std::string join(const std::vector<std::string_view>& parts, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      if (i) s += '.';
      s += parts[i];
    }
    return s;
  }

  // The names a name stands for, most specific first: with container a.b,
  // x is a.b.x, a.x, then x.
  std::vector<std::string> candidates(const std::string& name, bool absolute) const {
    std::vector<std::string> out;
    if (!absolute && !env_.container.empty()) {
      std::string prefix = env_.container;
      for (;;) {
        out.push_back(prefix + "." + name);
        size_t dot = prefix.rfind('.');
        if (dot == std::string::npos) break;
        prefix.resize(dot);
      }
    }
    out.push_back(name);
    return out;
  }

  std::optional<uint32_t> find_local(std::string_view name) const {
    for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
      if (it->first == name) return it->second;
    }
    return std::nullopt;
  }

  // A chain of names: a comprehension variable, else the longest declared
  // (qualified) variable, else a type name, else a new variable; the names
  // after it are field selections.
  void emit_chain(int32_t id) {
    bool absolute = false;
    std::vector<std::string_view> parts = chain_parts(id, absolute);
    size_t used = 0;
    if (auto local = absolute ? std::nullopt : find_local(parts[0])) {
      emit({OpCode::kLocal, 0, 0, *local}, 1);
      used = 1;
    }
    for (size_t n = parts.size(); used == 0 && n > 0; --n) {
      std::string name = join(parts, n);
      for (const std::string& c : candidates(name, absolute)) {
        auto it = env_.variable_slots.find(c);
        if (it != env_.variable_slots.end()) {
          emit({OpCode::kVar, 0, 0, it->second}, 1);
          variables_.insert(c);
          used = n;
          break;
        }
      }
      if (used == 0) {
        if (auto type = type_denotation(name)) {
          push_const(Value::from_type(*type));
          used = n;
        }
      }
    }
    if (used == 0) {
      std::string name(parts[0]);
      emit({OpCode::kVar, 0, 0, env_.declare(name)}, 1);
      variables_.insert(name);
      used = 1;
    }
    for (size_t i = used; i < parts.size(); ++i) {
      emit({OpCode::kSelect, 0, 0, constant(Value::from_string(std::string(parts[i])))}, 0);
    }
  }

  // --- calls ----------------------------------------------------------------
  // A defined or named host function among the candidates of a name.
  std::optional<uint32_t> find_function(const std::string& name, bool absolute) const {
    for (const std::string& c : candidates(name, absolute)) {
      auto it = env_.function_slots.find(c);
      if (it != env_.function_slots.end()) return it->second;
    }
    return std::nullopt;
  }

  struct Target {
    enum Kind { kHost, kBuiltin } kind = kHost;
    uint32_t function = 0;
    Builtin builtin = Builtin::kSize;
    size_t first_arg = 0;  // kids index of the first argument
  };

  Target resolve_call(const Node& n) {
    Target t;
    if (!n.member) {
      bool absolute = !n.name.empty() && n.name[0] == '.';
      std::string name = absolute ? n.name.substr(1) : n.name;
      if (auto f = find_function(name, absolute)) {
        t.function = *f;
      } else if (auto b = find_builtin(name, false)) {
        t.kind = Target::kBuiltin;
        t.builtin = *b;
      } else {
        t.function = env_.function_slot(name);
      }
      return t;
    }
    // receiver.name(...): a qualified host function ns.name(...), a standard
    // function of the receiver, or a host function taking the receiver first.
    int32_t receiver = n.kids[0];
    if (is_chain(receiver)) {
      bool absolute = false;
      std::vector<std::string_view> parts = chain_parts(receiver, absolute);
      if (absolute || !find_local(parts[0])) {
        if (auto f = find_function(join(parts, parts.size()) + "." + n.name, absolute)) {
          t.function = *f;
          t.first_arg = 1;
          return t;
        }
      }
    }
    if (auto b = find_builtin(n.name, true)) {
      t.kind = Target::kBuiltin;
      t.builtin = *b;
      return t;
    }
    t.function = find_function(n.name, false).value_or(UINT32_MAX);
    if (t.function == UINT32_MAX) t.function = env_.function_slot(n.name);
    return t;
  }

  void emit_call(const Node& n) {
    switch (n.op) {
      case Op::kNone: break;
      case Op::kAnd:
      case Op::kOr: {
        bool is_and = n.op == Op::kAnd;
        emit_node(n.kids[0]);
        uint32_t jump = emit({is_and ? OpCode::kAndJump : OpCode::kOrJump}, 0);
        emit_node(n.kids[1]);
        emit({is_and ? OpCode::kAndJoin : OpCode::kOrJoin}, -1);
        out_.code[jump].a = here();
        return;
      }
      case Op::kCond: {
        emit_node(n.kids[0]);
        uint32_t cond = emit({OpCode::kCondJump}, -1);
        int after_cond = depth_;
        emit_node(n.kids[1]);
        uint32_t skip = emit({OpCode::kJump}, 0);
        out_.code[cond].a = here();
        depth_ = after_cond;
        emit_node(n.kids[2]);
        out_.code[skip].a = here();
        out_.code[cond].b = here();
        return;
      }
      case Op::kNeg:
      case Op::kNot:
        emit_node(n.kids[0]);
        emit({OpCode::kUnary, uint8_t(n.op)}, 0);
        return;
      default:
        emit_node(n.kids[0]);
        emit_node(n.kids[1]);
        emit({OpCode::kBinary, uint8_t(n.op)}, -1);
        return;
    }
    Target t = resolve_call(n);
    if (t.kind == Target::kBuiltin) {
      for (int32_t k : n.kids) emit_node(k);
      uint32_t regex = 0;
      if (t.builtin == Builtin::kMatches && n.kids.size() == 2) {
        const Value* pattern = fold(n.kids[1]);
        if (pattern && pattern->is_string()) regex = compile_regex(pattern->text()) + 1;
      }
      emit({OpCode::kBuiltin, uint8_t(t.builtin), 0, uint32_t(n.kids.size()), regex},
           1 - int(n.kids.size()));
      return;
    }
    functions_.insert(env_.functions[t.function].name);
    auto site_index = static_cast<uint32_t>(out_.hosts.size());
    out_.hosts.push_back({t.function, {}, 0});
    int base = depth_;
    emit({OpCode::kHost, 0, 0, site_index}, 0);
    for (size_t i = t.first_arg; i < n.kids.size(); ++i) {
      out_.hosts[site_index].args.push_back(here());
      depth_ = base + int(i - t.first_arg);
      emit_node(n.kids[i]);
      emit({OpCode::kEnd}, 0);
    }
    out_.hosts[site_index].resume = here();
    depth_ = base + 1;
    out_.max_stack = std::max(out_.max_stack, static_cast<uint32_t>(depth_));
  }

  // The slot of a literal pattern; Environment::compile compiles it.
  uint32_t compile_regex(std::string_view pattern) {
    out_.regexes.push_back(std::make_unique<PatternSlot>());
    out_.regexes.back()->text = std::string(pattern);
    return static_cast<uint32_t>(out_.regexes.size() - 1);
  }

  // --- comprehensions -------------------------------------------------------
  void emit_comprehension(const Node& n) {
    emit_node(n.kids[0]);
    uint32_t loop = loops_++;
    out_.max_loops = std::max(out_.max_loops, loops_);
    uint32_t locals_before = locals_;
    uint32_t accu = alloc_local();
    LoopVars vars;
    vars.first = alloc_local();
    if (!n.var2.empty()) vars.second = alloc_local();
    auto vars_index = static_cast<uint32_t>(out_.loops.size());
    out_.loops.push_back(vars);

    uint32_t begin = emit({OpCode::kLoopBegin, 0, 0, loop}, -1);
    uint8_t init = 0;
    switch (n.macro) {
      case Macro::kAll: init = 0; break;
      case Macro::kExists: init = 1; break;
      case Macro::kExistsOne: init = 2; break;
      case Macro::kTransformMap: init = 4; break;
      default: init = 3; break;
    }
    emit({OpCode::kAccuInit, init, 0, accu}, 0);
    uint32_t top = here();
    uint32_t next = emit({OpCode::kLoopNext, 0, 0, loop, 0, vars_index}, 0);
    scope_.emplace_back(n.var, vars.first);
    if (!n.var2.empty()) scope_.emplace_back(n.var2, vars.second);

    std::vector<uint32_t> to_done;  // jumps to patch with the done address
    auto step = [&](OpCode op, uint32_t c = 0) {
      to_done.push_back(emit({op, 0, 0, accu, 0, c}, -1));
    };
    size_t body = 1;
    switch (n.macro) {
      case Macro::kAll:
        emit_node(n.kids[body]);
        step(OpCode::kAllStep);
        break;
      case Macro::kExists:
        emit_node(n.kids[body]);
        step(OpCode::kExistsStep);
        break;
      case Macro::kExistsOne:
        emit_node(n.kids[body]);
        step(OpCode::kCountStep);
        break;
      case Macro::kFilter:
        emit_filter(n.kids[body], accu, top, to_done);
        emit({OpCode::kLocal, 0, 0, vars.first}, 1);
        step(OpCode::kAppend);
        break;
      case Macro::kMap:
      case Macro::kTransformList:
      case Macro::kTransformMap:
        if (n.has_filter) emit_filter(n.kids[body++], accu, top, to_done);
        emit_node(n.kids[body]);
        if (n.macro == Macro::kTransformMap) {
          step(OpCode::kInsert, vars.first);
        } else {
          step(OpCode::kAppend);
        }
        break;
    }
    emit({OpCode::kJump, 0, 0, top}, 0);
    scope_.resize(scope_.size() - (n.var2.empty() ? 1 : 2));

    uint32_t done = here();
    out_.code[next].b = done;
    for (uint32_t j : to_done) {
      if (out_.code[j].op == OpCode::kFilter) {
        out_.code[j].c = done;
      } else {
        out_.code[j].b = done;
      }
    }
    emit({OpCode::kLocal, 0, 0, accu}, 1);
    if (n.macro == Macro::kExistsOne) emit({OpCode::kOneResult}, 0);
    emit({OpCode::kLoopEnd, 0, 0, loop}, 0);
    out_.code[begin].b = here();
    locals_ = locals_before;
    --loops_;
  }

  void emit_filter(int32_t predicate, uint32_t accu, uint32_t top, std::vector<uint32_t>& to_done) {
    emit_node(predicate);
    to_done.push_back(emit({OpCode::kFilter, 0, 0, accu, top, 0}, -1));
  }

  // --- constant folding -----------------------------------------------------
  // The value of a node whose inputs are all constants, computed now; none
  // for anything that reads a variable or a host function, or that fails
  // (the failure is left to run time, where && and || may absorb it).
  const Value* fold(int32_t id) {
    if (fold_state_[id] == 0) {
      Value v;
      bool ok = fold_now(ast_.nodes[id], v) && !v.is_error();
      fold_state_[id] = ok ? 2 : 1;
      if (ok) folded_[id] = std::move(v);
    }
    return fold_state_[id] == 2 ? &folded_[id] : nullptr;
  }

  bool fold_now(const Node& n, Value& out) {
    switch (n.kind) {
      case NodeKind::kLiteral: out = n.literal; return true;
      case NodeKind::kList: {
        std::vector<Value> items;
        for (int32_t k : n.kids) {
          const Value* v = fold(k);
          if (v == nullptr) return false;
          items.push_back(*v);
        }
        out = Value::from_list(std::move(items));
        return true;
      }
      case NodeKind::kMap: {
        std::vector<std::pair<Value, Value>> entries;
        for (size_t i = 0; i + 1 < n.kids.size(); i += 2) {
          const Value* k = fold(n.kids[i]);
          const Value* v = fold(n.kids[i + 1]);
          if (k == nullptr || v == nullptr) return false;
          entries.emplace_back(*k, *v);
        }
        out = Value::from_map(std::move(entries));
        return true;
      }
      case NodeKind::kCall: break;
      default: return false;
    }
    std::vector<Value> args;
    for (int32_t k : n.kids) {
      const Value* v = fold(k);
      if (v == nullptr) return false;
      args.push_back(*v);
    }
    switch (n.op) {
      case Op::kNeg:
      case Op::kNot: out = apply_unary(n.op, args[0]); return true;
      case Op::kAnd:
      case Op::kOr:
      case Op::kCond: return false;
      case Op::kNone: break;
      default: out = apply_binary(n.op, args[0], args[1]); return true;
    }
    Target t = resolve_call(n);
    if (t.kind != Target::kBuiltin || !is_foldable(t.builtin)) return false;
    out = call_builtin(t.builtin, args);
    return true;
  }

  const Ast& ast_;
  EnvState& env_;
  Code& out_;
  std::vector<Value> folded_;
  std::vector<uint8_t> fold_state_;  // 0 not tried, 1 not constant, 2 in folded_
  int depth_ = 0;
  uint32_t locals_ = 0;
  uint32_t loops_ = 0;
  std::vector<std::pair<std::string, uint32_t>> scope_;
  std::set<std::string> variables_;
  std::set<std::string> functions_;
};

}  // namespace
}  // namespace detail

error::Result<Program> Environment::compile(std::string_view text, StepBudget* budget) {
  auto ast = detail::parse(text);
  if (!ast) return std::move(ast).error();
  auto code = std::make_shared<detail::Code>();
  code->source = std::string(text);
  code->env = state_;
  detail::Compiler(*ast, *state_, *code).run();
  // A literal pattern too large to compile fails every evaluation alike: it
  // is an error of the text, as a syntax error is. With a budget, each
  // compile takes the most it may cost before it runs, and gives back the
  // rest; once the budget cannot pay for one, it is spent and the patterns
  // left wait for an evaluation (which the spent budget stops).
  for (const std::unique_ptr<detail::PatternSlot>& slot : code->regexes) {
    if (budget != nullptr && budget->spent()) break;
    const uint64_t reserve = detail::pattern_compile_reserve(slot->text);
    if (budget != nullptr) {
      uint64_t& left = detail::BudgetAccess::steps_left(*budget);
      if (reserve > left) {
        detail::BudgetAccess::spend(*budget);
        break;
      }
      left -= reserve;
    }
    auto compiled = std::make_shared<const detail::CompiledPattern>(detail::compile_pattern(slot->text));
    if (budget != nullptr) {
      detail::BudgetAccess::steps_left(*budget) += reserve - std::min(reserve, detail::pattern_compile_steps(*compiled, slot->text));
      if (!detail::BudgetAccess::hold_pattern(*budget, detail::pattern_memory(*compiled, slot->text))) {
        detail::BudgetAccess::spend(*budget);
        break;
      }
    }
    if (compiled->too_large) return error::Error("regular expression of `matches`: " + compiled->error);
    slot->keep(std::move(compiled));
  }
  return Program(std::move(code));
}

}  // namespace cel
