/*
 * Reads the built-in Go table once into GoStructureConfig and checks the edge kinds and node
 * attributes the graph needs; any missing required key stops the program through embedded_fault
 * with a message naming it.
 */
#include "plugins/languages/go/settings.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::go {
namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// Returns the string entry, or else falls to embedded_fault, whose detail names the missing key.
std::string required(const Entries& entries, std::string_view key, std::string_view message) {
  if (const std::string* value = shared::find_entry(entries, key)) return *value;
  api::embedded_fault(message, "go/config.toml has no string `" + std::string(key) + "`");
}

// List keys go through string_list, while the five string keys are required and stop the program
// when absent.
structure::GoStructureConfig read_structure(const toml::table& table) {
  structure::GoStructureConfig s;
  s.extensions = shared::string_list(table, "extensions");
  s.skip_dirs = shared::string_list(table, "skip_dirs");
  s.test_dirs = shared::string_list(table, "test_dirs");
  s.test_suffixes = shared::string_list(table, "test_suffixes");
  s.external_prefix = required(shared::string_entries(table, "ids"), "external",
                               "go [ids].external (inherited from defaults.toml)");
  const Entries kinds = shared::string_entries(table, "structure");
  s.import_declaration = required(kinds, "import_declaration", "[structure] key");
  s.interpreted_string_literal = required(kinds, "interpreted_string_literal", "[structure] key");
  s.module_file = required(kinds, "module_file", "[structure] key");
  s.module_directive = required(kinds, "module_directive", "[structure] key");
  return s;
}

}  // namespace

const toml::table& load_config() { return config::builtin(config::Chain::Go); }

namespace structure {

const GoStructureConfig& config() {
  // A function-local static, so the table is read and checked once, on the first call.
  static const GoStructureConfig settings = read_structure(load_config());
  return settings;
}

void uses_edge_kind() {
  // The lambda runs once, as the static is initialised; later calls skip the check.
  static const bool checked = [] {
    if (!config::edge_kind_id(load_config(), "uses"))
      api::embedded_fault("go/config.toml [edge_kinds] is missing `uses`", "no such entry");
    return true;
  }();
  (void)checked;
}

// Unlike uses_edge_kind, this check runs on every call.
void require_node_attribute(std::string_view key) {
  if (!config::node_attribute_id(load_config(), key))
    api::embedded_fault("go [node_attributes] is missing `" + std::string(key) + "`", "no such entry");
}

}  // namespace structure
}  // namespace plugins::go
