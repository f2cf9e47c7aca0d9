// The nodes every language's file graph is made of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin-api/plugin.hpp"

namespace plugins::shared {

// A project file: id = its path as text, kind "file", name = its last
// component; attributes `loc` and `visibility`.
api::Node file_node(std::string id, std::int64_t loc, std::string_view visibility);

// A package outside the project: kind "external", attribute `external` true.
api::Node external_node(std::string id, std::string_view package);

}  // namespace plugins::shared
