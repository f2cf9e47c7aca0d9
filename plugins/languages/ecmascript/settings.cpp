/*
 * Serves the settings of the built-in ECMAScript table, each group built in a function-local
 * static on its first call and returned by reference after that. String keys come through
 * `required`, for an entry of a sub-table, or `top_level`, for a key of the table itself; both
 * stop the program when the key is missing. List keys are taken as shared::string_list gives them.
 * The two require_ checks keep nothing: they only stop the program when an id is absent.
 */
#include "plugins/languages/ecmascript/settings.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::ecmascript {
namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// Returns a copy of the entry. When the entry is absent, embedded_fault gets the caller's message
// and a detail naming the key, so key "public" reports that ecmascript/config.toml has no string
// `public`.
std::string required(const Entries& entries, std::string_view key, std::string_view message) {
  if (const std::string* value = shared::find_entry(entries, key)) return *value;
  api::embedded_fault(message, "ecmascript/config.toml has no string `" + std::string(key) + "`");
}

// get_as<std::string> gives null both when the key is absent and when it holds another type, so
// both cases end in the same fault.
std::string top_level(std::string_view key, std::string_view message) {
  const auto* value = load_config().get_as<std::string>(key);
  if (value == nullptr) api::embedded_fault(message, "absent or not a string");
  return value->get();
}

}  // namespace

const toml::table& load_config() { return config::builtin(config::Chain::ECMAScript); }

namespace cfg {

// Built on the first call, with the same reference returned after that; a missing key stops the
// program on that first call, not at startup.
const std::string& visibility_public() {
  static const std::string word = required(shared::string_entries(load_config(), "visibility"), "public",
                                           "ecmascript [visibility].public (inherited from defaults.toml)");
  return word;
}

const std::string& external_prefix() {
  static const std::string prefix = required(shared::string_entries(load_config(), "ids"), "external",
                                             "ecmascript [ids].external (inherited from defaults.toml)");
  return prefix;
}

const SkipLists& skip_lists() {
  static const SkipLists lists{shared::string_list(load_config(), "skip_dirs"),
                               shared::string_list(load_config(), "skip_suffixes")};
  return lists;
}

const TestLists& test_lists() {
  static const TestLists lists{shared::string_list(load_config(), "test_dirs"),
                               shared::string_list(load_config(), "test_infixes"),
                               shared::string_list(load_config(), "test_stem_suffixes")};
  return lists;
}

// Only tests the id for presence; nothing is cached, so each call looks it up again.
void require_uses_edge_kind() {
  if (!config::edge_kind_id(load_config(), "uses"))
    api::embedded_fault("ecmascript/config.toml [edge_kinds] is missing `uses`", "no such entry");
}

void require_node_attribute(std::string_view key) {
  if (!config::node_attribute_id(load_config(), key))
    api::embedded_fault("ecmascript [node_attributes] is missing `" + std::string(key) + "`", "no such entry");
}

}  // namespace cfg

namespace imports {

// The initializers run in order, so a table lacking both strings faults on `index_file` first.
const ModuleSettings& config() {
  static const ModuleSettings settings{
      shared::string_list(load_config(), "source_dirs"),
      shared::string_list(load_config(), "module_strip_exts"),
      top_level("index_file", "ecmascript/config.toml `index_file`"),
      top_level("alias_prefix", "ecmascript/config.toml `alias_prefix`"),
  };
  return settings;
}

const SyntaxSettings& syntax() {
  // Called at once so the static is built in one step. Since the first missing key stops the
  // program, the reading order decides which key a table with several gaps names.
  static const SyntaxSettings settings = [] {
    // Read in this order: every [structure] key before the [fields] keys.
    const Entries kinds = shared::string_entries(load_config(), "structure");
    SyntaxSettings s;
    s.import_statement = required(kinds, "import_statement", "[structure] key");
    s.export_statement = required(kinds, "export_statement", "[structure] key");
    s.call_expression = required(kinds, "call_expression", "[structure] key");
    s.string = required(kinds, "string", "[structure] key");
    s.require = required(kinds, "require", "[structure] key");
    const Entries fields = shared::string_entries(load_config(), "fields");
    s.function_field = required(fields, "function", "[fields] key");
    s.arguments_field = required(fields, "arguments", "[fields] key");
    return s;
  }();
  return settings;
}

}  // namespace imports
}  // namespace plugins::ecmascript
