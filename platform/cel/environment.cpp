#include "platform/cel/environment.hpp"

#include "platform/cel/code.hpp"

namespace cel {

namespace detail {

// Idempotent: a known name returns its slot, and a new one gets the next index, so slots are dense
// and never reused. For example, "x" gives 0, then "y" gives 1, then "x" again gives 0.
uint32_t EnvState::declare(std::string_view name) {
  auto it = variable_slots.find(name);
  if (it != variable_slots.end()) return it->second;
  auto slot = static_cast<uint32_t>(variables.size());
  variables.emplace_back(name);
  variable_slots.emplace(std::string(name), slot);
  return slot;
}

// A new entry has no function yet. A name that is called before it is defined gets its slot now,
// and define() fills that slot later, so compiled programs holding the slot see the definition.
uint32_t EnvState::function_slot(std::string_view name) {
  auto it = function_slots.find(name);
  if (it != function_slots.end()) return it->second;
  auto slot = static_cast<uint32_t>(functions.size());
  functions.push_back({std::string(name), nullptr});
  function_slots.emplace(std::string(name), slot);
  return slot;
}

// The cache is shared across threads through the mutex. A pattern not cached gives nullptr.
std::shared_ptr<const CompiledPattern> EnvState::find_regex(std::string_view pattern) const {
  std::lock_guard<std::mutex> lock(regex_mu_);
  auto it = regex_cache_.find(pattern);
  return it == regex_cache_.end() ? nullptr : it->second;
}

void EnvState::keep_regex(std::string_view pattern, std::shared_ptr<const CompiledPattern> compiled) const {
  // Each pattern may hold up to kPatternMemory.
  constexpr size_t kMaxCached = 64;
  std::lock_guard<std::mutex> lock(regex_mu_);
  // When the cache is full it is emptied entirely rather than one entry evicted, so it never holds
  // more than 64 patterns.
  if (regex_cache_.size() >= kMaxCached) regex_cache_.clear();
  // A pattern already cached has its compiled form replaced.
  regex_cache_.insert_or_assign(std::string(pattern), std::move(compiled));
}

}  // namespace detail

Environment::Environment() : state_(std::make_shared<detail::EnvState>()) {}

Slot Environment::declare(std::string_view name) { return Slot{state_->declare(name)}; }

std::optional<Slot> Environment::find(std::string_view name) const {
  auto it = state_->variable_slots.find(name);
  if (it == state_->variable_slots.end()) return std::nullopt;
  return Slot{it->second};
}

std::string_view Environment::name(Slot slot) const {
  // A slot beyond the declared variables gives an empty view.
  return slot.index < state_->variables.size() ? std::string_view(state_->variables[slot.index])
                                               : std::string_view();
}

size_t Environment::variable_count() const { return state_->variables.size(); }

void Environment::define(std::string_view name, HostFunction fn) {
  // Creates the slot when the name is new. Programs keep slot numbers, not functions, so a
  // replacement reaches them too.
  state_->functions[state_->function_slot(name)].fn = std::move(fn);
}

void Environment::set_container(std::string_view container) {
  state_->container = std::string(container);
}

void Environment::set_iteration_limit(uint64_t limit) { state_->iteration_limit = limit; }
uint64_t Environment::iteration_limit() const { return state_->iteration_limit; }

void Environment::set_memory_limit(uint64_t bytes) { state_->memory_limit = bytes; }
uint64_t Environment::memory_limit() const { return state_->memory_limit; }

Activation::Activation(const Environment& env)
    : env_(env.state_),
      values_(env.state_->variables.size()),
      bound_(env.state_->variables.size(), 0),
      scratch_(std::make_unique<detail::Scratch>()) {}

Activation::~Activation() = default;
Activation::Activation(Activation&&) noexcept = default;
Activation& Activation::operator=(Activation&&) noexcept = default;

void Activation::set(Slot slot, Value value) {
  if (slot.index >= values_.size()) {
    // Grows to cover every variable declared by now, not just this slot: setting slot 5 with 8
    // variables declared gives size 8.
    size_t size = std::max<size_t>(slot.index + 1, env_->variables.size());
    values_.resize(size);
    bound_.resize(size, 0);
  }
  values_[slot.index] = std::move(value);
  bound_[slot.index] = 1;
}

void Activation::unset(Slot slot) {
  // A slot beyond the vectors is already unbound, so nothing is done.
  if (slot.index < values_.size()) {
    values_[slot.index] = Value();
    bound_[slot.index] = 0;
  }
}

// Only bound slots are reset, and the vectors keep their size. The charged budget is left in
// place.
void Activation::clear() {
  for (size_t i = 0; i < values_.size(); ++i) {
    if (bound_[i]) {
      values_[i] = Value();
      bound_[i] = 0;
    }
  }
  overrides_.clear();
}

void Activation::define(std::string_view name, HostFunction fn) {
  // May add a slot to the shared environment when the name is new, so later compiles resolve it to
  // the same slot.
  uint32_t slot = env_->function_slot(name);
  // At most one override per slot: defining the same name again replaces the earlier function.
  for (auto& [s, f] : overrides_) {
    if (s == slot) {
      f = std::move(fn);
      return;
    }
  }
  overrides_.emplace_back(slot, std::move(fn));
}

// Linear search over the few overrides. nullptr means the environment's own function applies.
const HostFunction* Activation::override_for(uint32_t function) const {
  for (const auto& [s, f] : overrides_) {
    if (s == function) return &f;
  }
  return nullptr;
}

}  // namespace cel
