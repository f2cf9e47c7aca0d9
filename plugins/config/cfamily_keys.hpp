// The keys the C and C++ plugins require of their effective language table
// (the built-in table with the project's overlays merged over it), read each
// time `detect` or `structure` runs. A project can break one of them by
// replacing it, or the table that holds it, with a value of another type.
#pragma once

#include <string>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace plugins::config {

struct CFamilyKeys {
  std::string external_prefix;     // [ids].external, "ext:"
  std::string uses_kind;           // the [edge_kinds] entry "uses"
  std::string loc_attribute;       // the [node_attributes] entry "loc"
  std::string external_attribute;  // the [node_attributes] entry "external"
  std::string include_directive;   // [structure].include_directive, "include"
};

// The keys, checked in the order above but with the kinds first. A failure
// names the key as context over the decoder's wording with the key path:
//   c-family [edge_kinds] is missing `uses`
//   c-family [node_attributes] is missing `loc`
//   c-family [node_attributes] is missing `external`
//   c-family [ids].external (inherited from defaults.toml)
//   c-family [structure].include_directive
// for example
//   c-family [structure].include_directive: invalid type: integer `1`,
//   expected a string
//   in `structure.include_directive`
error::Result<CFamilyKeys> try_cfamily_keys(const toml::table& table);

}  // namespace plugins::config
