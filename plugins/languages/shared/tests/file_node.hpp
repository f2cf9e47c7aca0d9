// A file node as a structure builder makes it, for the tests of the
// operations that read file nodes (metrics, functions).
#pragma once

#include <string>

#include "plugin-api/node.hpp"

namespace shared_test {

inline api::Node file_node(std::string id) {
  api::Node node;
  node.id = std::move(id);
  node.kind = "file";
  return node;
}

}  // namespace shared_test
