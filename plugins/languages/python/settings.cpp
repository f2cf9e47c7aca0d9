/*
 * Reads the Python settings from the built-in table, each set once per process. read_structure and
 * read_imports build the two Settings structs, and each is cached in a function-local static on
 * the first call of its config(). Required string keys go through required, which hands a missing
 * key to api::embedded_fault with a message naming it. List keys come from shared::string_list.
 * The require_ checks look up ids in the same table on every call, without caching.
 */
#include "plugins/languages/python/settings.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::python {
namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// No return follows embedded_fault, so this path relies on that call never coming back.
std::string required(const Entries& entries, std::string_view key, std::string_view message) {
  if (const std::string* value = shared::find_entry(entries, key)) return *value;
  api::embedded_fault(message, "python/config.toml has no string `" + std::string(key) + "`");
}

structure::Settings read_structure(const toml::table& table) {
  structure::Settings s;
  // Each table's string entries are read into a map once, and the keys are then picked from it.
  // All four grammar kinds come from [structure].
  const Entries kinds = shared::string_entries(table, "structure");
  s.import_statement = required(kinds, "import_statement", "[structure] key");
  s.import_from_statement = required(kinds, "import_from_statement", "[structure] key");
  s.dotted_name = required(kinds, "dotted_name", "[structure] key");
  s.aliased_import = required(kinds, "aliased_import", "[structure] key");
  s.extensions = shared::string_list(table, "extensions");
  s.skip_dirs = shared::string_list(table, "skip_dirs");
  s.test_dirs = shared::string_list(table, "test_dirs");
  s.test_files = shared::string_list(table, "test_files");
  s.test_prefixes = shared::string_list(table, "test_prefixes");
  s.test_suffixes = shared::string_list(table, "test_suffixes");
  s.markers = shared::string_list(table, "detect_markers");
  // The prefix lives in [ids], which the Python layer inherits from defaults.toml, and the message
  // points there.
  s.external_prefix = required(shared::string_entries(table, "ids"), "external",
                               "python [ids].external (inherited from defaults.toml)");
  // Derived from extensions, so it must be assigned after extensions is read.
  s.dotted_extensions = shared::dotted(s.extensions);
  const Entries fields = shared::string_entries(table, "fields");
  s.name_field = required(fields, "name", "[fields] key");
  s.module_name_field = required(fields, "module_name", "[fields] key");
  const Entries words = shared::string_entries(table, "visibility");
  s.public_word = required(words, "public", "[visibility] key");
  s.restricted_word = required(words, "restricted", "[visibility] key");
  s.private_word = required(words, "private", "[visibility] key");
  return s;
}

imports::Settings read_imports(const toml::table& table) {
  imports::Settings s;
  // get_as gives null both when the key is absent and when it is not a string. Both cases fault
  // before the dereference below.
  const auto* init = table.get_as<std::string>("package_init_file");
  if (init == nullptr) api::embedded_fault("python/config.toml `package_init_file`", "absent or not a string");
  s.package_init_file = init->get();
  // The extensions list is read again here rather than taken from structure::config, so the two
  // configs do not depend on each other's order of first use.
  s.dotted_extensions = shared::dotted(shared::string_list(table, "extensions"));
  return s;
}

}  // namespace

namespace structure {

const toml::table& config_table() { return config::builtin(config::Chain::Python); }

const Settings& config() {
  // The read happens on the first call, so a missing key faults then rather than at start-up.
  // Initialisation of a function-local static runs once, even with concurrent first callers.
  static const Settings settings = read_structure(config_table());
  return settings;
}

void require_uses_edge_kind() {
  // Only whether an id exists is tested; the id itself is discarded.
  if (!config::edge_kind_id(config_table(), "uses"))
    api::embedded_fault("python/config.toml [edge_kinds] is missing `uses`", "no such entry");
}

void require_node_attribute(std::string_view key) {
  if (!config::node_attribute_id(config_table(), key))
    api::embedded_fault("python [node_attributes] is missing `" + std::string(key) + "`", "no such entry");
}

}  // namespace structure

namespace imports {

const Settings& config() {
  // Reads the same built-in table as structure::config, through config_table.
  static const Settings settings = read_imports(structure::config_table());
  return settings;
}

}  // namespace imports

}  // namespace plugins::python
