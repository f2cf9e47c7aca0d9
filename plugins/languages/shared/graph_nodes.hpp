// The nodes every language's file graph is made of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin-api/plugin.hpp"

namespace plugins::shared {

// A project file found at `path`: id = the path repaired as UTF-8 (the path
// itself kept for measuring when the two differ), kind "file", name = its
// last component; attributes `loc` and `visibility`.
api::Node file_node(std::string_view path, std::int64_t loc, std::string_view visibility);

// A package outside the project: kind "external", attribute `external` true.
api::Node external_node(std::string id, std::string_view package);

}  // namespace plugins::shared
