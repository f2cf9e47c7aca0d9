/*
 * Reads the five keys the C and C++ plugins need from a merged language table into a
 * `CFamilyKeys`, and stops at the first key that is missing or has the wrong type. The edge-kind
 * and node-attribute entries go through the lookup id functions, which only report whether an
 * entry is present, and `entry` turns an absent entry into an error. The two plain strings go
 * through `string_in`, which descends one nested table. Each error carries a fixed label as
 * context over the decoder's message.
 */
#include "plugins/config/cfamily_keys.hpp"

#include <optional>

#include "platform/toml/decode.hpp"
#include "plugins/config/lookup.hpp"

namespace plugins::config {
namespace {

// The decoder's text becomes the error and `label` is added as its context, so the label comes
// first in the message, as in the header's examples.
error::Error failure(std::string_view label, tomlio::DecodeError why) {
  return std::move(error::Error(why.text())).context(std::string(label));
}

// The entry of table `holder` that must be a table with a string under `key`.
error::Result<std::string> string_in(const toml::table& table, std::string_view holder, std::string_view key,
                                     std::string_view label) {
  // Each level is checked separately, so a wrong type names the node it found. The `in_key` calls
  // add the innermost key first: key "include_directive" and then holder "structure" give the path
  // `structure.include_directive`.
  const toml::node* outer = table.get(holder);
  if (outer == nullptr) return failure(label, tomlio::missing_field(holder));
  const toml::table* inner = outer->as_table();
  if (inner == nullptr) return failure(label, tomlio::invalid_type(*outer, "a map").in_key(holder));
  const toml::node* value = inner->get(key);
  if (value == nullptr) return failure(label, tomlio::missing_field(key).in_key(holder));
  const auto* text = value->as_string();
  if (text == nullptr) return failure(label, tomlio::invalid_type(*value, "a string").in_key(key).in_key(holder));
  return text->get();
}

// `id` when the table's `holder` has an entry of that name.
error::Result<std::string> entry(std::optional<std::string_view> found, std::string_view holder, std::string_view id,
                                 std::string_view label) {
  // The lookup gives nothing both when `holder` is not a table and when it lacks `id`. Both cases
  // are reported as a missing field.
  if (!found) return failure(label, tomlio::missing_field(id).in_key(holder));
  return std::string(*found);
}

}  // namespace

error::Result<CFamilyKeys> try_cfamily_keys(const toml::table& table) {
  CFamilyKeys keys;
  // Kinds are read first, then attributes, then the two strings. When several keys are bad, this
  // order decides which one is reported.
  auto uses = entry(edge_kind_id(table, "uses"), "edge_kinds", "uses", "c-family [edge_kinds] is missing `uses`");
  if (!uses) return std::move(uses).error();
  keys.uses_kind = std::move(*uses);
  auto loc = entry(node_attribute_id(table, "loc"), "node_attributes", "loc",
                   "c-family [node_attributes] is missing `loc`");
  if (!loc) return std::move(loc).error();
  keys.loc_attribute = std::move(*loc);
  auto external = entry(node_attribute_id(table, "external"), "node_attributes", "external",
                        "c-family [node_attributes] is missing `external`");
  if (!external) return std::move(external).error();
  keys.external_attribute = std::move(*external);
  auto prefix = string_in(table, "ids", "external", "c-family [ids].external (inherited from defaults.toml)");
  if (!prefix) return std::move(prefix).error();
  keys.external_prefix = std::move(*prefix);
  auto directive = string_in(table, "structure", "include_directive", "c-family [structure].include_directive");
  if (!directive) return std::move(directive).error();
  keys.include_directive = std::move(*directive);
  return keys;
}

}  // namespace plugins::config
