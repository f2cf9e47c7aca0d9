/*
 * Decodes the [units] table and answers whether [edge_kinds] or [node_attributes] has a given
 * entry.
 */
#include "plugins/config/lookup.hpp"

#include "platform/toml/decode.hpp"
#include "plugins/config/shape.hpp"

namespace plugins::config {
namespace {

// `get_as` gives null when the key is absent or not a table. The returned view is the caller's
// `id`, so it is valid only as long as the caller's string is.
std::optional<std::string_view> entry_id(const toml::table& table, std::string_view key,
                                         std::string_view id) {
  const toml::table* entries = table.get_as<toml::table>(key);
  if (entries == nullptr || !entries->contains(id)) return std::nullopt;
  return id;
}

}  // namespace

// The decoder fills a string-to-string map. `decode_shape` attaches the key and the failure
// context.
error::Result<std::map<std::string, std::string>> try_units(const toml::table& table) {
  return decode_shape<std::map<std::string, std::string>>(
      table, "units", [](const toml::node& node, std::map<std::string, std::string>& out) {
        return tomlio::decode_into(node, out);
      });
}

// The same decode, but a failure stops the program instead of being returned.
std::map<std::string, std::string> units(const toml::table& table) { return or_stop(try_units(table)); }

std::optional<std::string_view> edge_kind_id(const toml::table& table, std::string_view id) {
  return entry_id(table, "edge_kinds", id);
}

std::optional<std::string_view> node_attribute_id(const toml::table& table, std::string_view id) {
  return entry_id(table, "node_attributes", id);
}

}  // namespace plugins::config
