// Small lookups in a language table: the function-unit kinds of [units], and
// the id lookups through which structure builders take the edge kinds and
// node attributes they tag, so that every tagged kind has a published
// specification.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace plugins::config {

// [units]: classification slot ("method", "arrow", "generator", "default") to
// the kind string a function unit of that slot is tagged with. Empty when the
// table is absent. `try_units` fails with "[units] shape" and the decoder's
// message; `units` stops the program instead (see views.hpp).
error::Result<std::map<std::string, std::string>> try_units(const toml::table& table);
std::map<std::string, std::string> units(const toml::table& table);

// `id` itself when [edge_kinds] (resp. [node_attributes]) is a table with an
// entry of that key, whatever the entry holds; nothing otherwise. Never fails.
std::optional<std::string_view> edge_kind_id(const toml::table& table, std::string_view id);
std::optional<std::string_view> node_attribute_id(const toml::table& table, std::string_view id);

}  // namespace plugins::config
