// The keys of a map in its order, for the language plugins' tests.
#pragma once

#include <string>
#include <vector>

namespace shared_test {

using Keys = std::vector<std::string>;

template <class Map>
Keys keys(const Map& map) {
  Keys out;
  for (const auto& [key, value] : map) out.push_back(key);
  return out;
}

}  // namespace shared_test
