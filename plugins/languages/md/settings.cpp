/*
 * Reads the built-in Markdown table once into a MarkdownConfig. It takes the extensions and
 * folders to skip, the uses edge kind, six node attribute keys, and the markers for fences, links,
 * URLs and mail addresses. Each required entry is checked to exist, and a missing one is reported
 * through api::embedded_fault.
 */
#include "plugins/languages/md/settings.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::md {

const toml::table& load_config() { return config::builtin(config::Chain::Markdown); }

namespace structure {
namespace {

// Returns the key itself once the table confirms it is declared, so node attributes are stored
// under the names the table declares.
std::string attribute(const toml::table& table, std::string_view key) {
  if (!config::node_attribute_id(table, key))
    api::embedded_fault("markdown [node_attributes] is missing `" + std::string(key) + "`", "no such entry");
  return std::string(key);
}

}  // namespace

MarkdownConfig read_config(const toml::table& table) {
  MarkdownConfig c;
  c.extensions = shared::string_list(table, "extensions");
  c.skip_dirs = shared::string_list(table, "skip_dirs");
  if (!config::edge_kind_id(table, "uses")) api::embedded_fault("markdown [edge_kinds] is missing `uses`", "no such entry");
  c.uses = "uses";
  c.attributes.loc = attribute(table, "loc");
  c.attributes.headings = attribute(table, "headings");
  c.attributes.max_depth = attribute(table, "max_depth");
  c.attributes.code_lines = attribute(table, "code_lines");
  c.attributes.links = attribute(table, "links");
  c.attributes.broken_links = attribute(table, "broken_links");
  const auto* markers = table.get_as<toml::table>("markers");
  if (markers == nullptr || markers->get_as<toml::array>("fences") == nullptr)
    api::embedded_fault("markdown [markers].fences", "absent or not an array");
  c.fences = shared::string_list(*markers, "fences");
  const auto entries = shared::string_entries(table, "markers");
  // Each pair ties a marker key to the field it fills, so the three strings share one lookup and
  // one message.
  for (auto [key, field] : {std::pair{"link_open", &c.link_open}, std::pair{"url_scheme", &c.url_scheme},
                            std::pair{"mailto_prefix", &c.mailto_prefix}}) {
    const std::string* value = shared::find_entry(entries, key);
    if (value == nullptr)
      api::embedded_fault("markdown [markers] is missing `" + std::string(key) + "`", "absent or not a string");
    *field = *value;
  }
  return c;
}

const MarkdownConfig& config() {
  // A function-local static: the table is read on the first call only, and C++ initialises it once
  // even when several threads reach it first.
  static const MarkdownConfig settings = read_config(load_config());
  return settings;
}

}  // namespace structure
}  // namespace plugins::md
