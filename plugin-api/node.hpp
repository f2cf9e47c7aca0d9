// The graph records that plugins emit and every later stage reads: a node, an
// edge, and the named values both carry. Plain values; they check nothing
// about their content (unique ids, valid references are the builders' task).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugin-api/attr_map.hpp"

namespace api {

struct Node {
  std::string id;
  std::string kind;
  std::string name;
  std::optional<std::string> parent;
  AttrMap attributes;
  // A file node whose path is not valid UTF-8 has a repaired id that names
  // no file; the path it was found at, as raw bytes, is kept here so the file
  // can be read again to measure it. Empty when the id is the path. It never
  // reaches a snapshot.
  std::string found_path = {};

  friend bool operator==(const Node&, const Node&) = default;
};

struct Edge {
  std::string source;
  std::string target;
  std::string kind;
  std::optional<std::uint32_t> line;
  AttrMap attributes;

  friend bool operator==(const Edge&, const Edge&) = default;
};

}  // namespace api
