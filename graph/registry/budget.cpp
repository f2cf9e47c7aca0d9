/*
 * Counts, per metric key, the formula evaluations each budget stopped, into the map a run
 * supplies.
 */
#include "graph/registry/budget.hpp"

namespace graph::registry {

void Budget::note(std::string_view key, cel::Stop why) const {
  if (stopped == nullptr || why == cel::Stop::kNone) return;
  auto it = stopped->find(key);
  // The transparent comparator lets find take the view directly; a key string is built only on a
  // key's first note.
  if (it == stopped->end()) it = stopped->emplace(std::string(key), StoppedCount{}).first;
  switch (why) {
    case cel::Stop::kIterations: ++it->second.by_iterations; break;
    case cel::Stop::kMemory: ++it->second.by_memory; break;
    // Any stop reason other than iterations or memory is counted against the run's step budget.
    default: ++it->second.by_steps; break;
  }
}

}  // namespace graph::registry
