/*
 * Reads the built-in C# table into one Settings value: list keys come through shared::string_list,
 * single strings from [ids], [structure] and [fields] through required, and edge-kind and
 * node-attribute ids through present. config() keeps the result in a function-local static, so the
 * first call does all the reading and every later call returns that same object.
 */
#include "plugins/languages/csharp/settings.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::csharp::structure {
namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// find_entry hands back a pointer into the map, which is copied out here. When the key is absent,
// embedded_fault gets the caller's message plus a text naming the key.
std::string required(const Entries& entries, std::string_view key, std::string_view message) {
  if (const std::string* value = shared::find_entry(entries, key)) return *value;
  api::embedded_fault(message, "csharp/config.toml has no string `" + std::string(key) + "`");
}

// The config lookups give an empty optional when the table lacks the entry. That case goes to
// embedded_fault with the caller's message; otherwise the id is copied out.
std::string present(std::optional<std::string_view> key, std::string_view message) {
  if (!key) api::embedded_fault(message, "no such entry");
  return std::string(*key);
}

Settings read(const toml::table& table) {
  Settings s;
  s.extensions = shared::string_list(table, "extensions");
  s.skip_dirs = shared::string_list(table, "skip_dirs");
  s.test_dirs = shared::string_list(table, "test_dirs");
  s.test_project_suffixes = shared::string_list(table, "test_project_suffixes");
  s.test_project_names = shared::string_list(table, "test_project_names");
  s.test_suffixes = shared::string_list(table, "test_suffixes");
  s.project_extensions = shared::string_list(table, "project_extensions");
  // The single keys are checked in the order written, so a table missing several keys is reported
  // by the first one reached: [ids], then [edge_kinds], [node_attributes], [structure] and
  // [fields].
  s.external_prefix = required(shared::string_entries(table, "ids"), "external",
                               "csharp [ids].external (inherited from defaults.toml)");
  s.uses_edge = present(config::edge_kind_id(table, "uses"), "csharp [edge_kinds] is missing `uses`");
  s.loc_attribute = present(config::node_attribute_id(table, "loc"), "csharp [node_attributes] is missing `loc`");
  s.external_attribute =
      present(config::node_attribute_id(table, "external"), "csharp [node_attributes] is missing `external`");
  const Entries kinds = shared::string_entries(table, "structure");
  s.using_directive = required(kinds, "using_directive", "[structure] key");
  s.namespace_declaration = required(kinds, "namespace_declaration", "[structure] key");
  s.file_scoped_namespace_declaration = required(kinds, "file_scoped_namespace_declaration", "[structure] key");
  s.qualified_name = required(kinds, "qualified_name", "[structure] key");
  s.identifier = required(kinds, "identifier", "[structure] key");
  s.alias_qualified_name = required(kinds, "alias_qualified_name", "[structure] key");
  s.generic_name = required(kinds, "generic_name", "[structure] key");
  s.static_keyword = required(kinds, "static_keyword", "[structure] key");
  s.namespace_keyword = required(kinds, "namespace_keyword", "[structure] key");
  // type_declarations is a list nested in [structure], so it is read only when [structure] is a
  // table. Otherwise the field stays empty.
  if (const toml::table* structure = table["structure"].as_table()) {
    s.type_declarations = shared::string_list(*structure, "type_declarations");
  }
  const Entries fields = shared::string_entries(table, "fields");
  s.name_field = required(fields, "name", "[fields].name");
  s.qualifier_field = required(fields, "qualifier", "[fields].qualifier");
  return s;
}

}  // namespace

const toml::table& config_table() { return config::builtin(config::Chain::CSharp); }

// A function-local static is initialised once, even when first reached from several threads, so
// read runs a single time per process.
const Settings& config() {
  static const Settings settings = read(config_table());
  return settings;
}

}  // namespace plugins::csharp::structure
