#include "graph/registry/budget.hpp"

namespace graph::registry {

void Budget::note(std::string_view key, cel::Stop why) const {
  if (stopped == nullptr || why == cel::Stop::kNone) return;
  auto it = stopped->find(key);
  if (it == stopped->end()) it = stopped->emplace(std::string(key), StoppedCount{}).first;
  if (why == cel::Stop::kIterations) ++it->second.by_iterations;
  else ++it->second.by_steps;
}

}  // namespace graph::registry
