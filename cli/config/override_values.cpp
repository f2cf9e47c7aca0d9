/*
 * Reads the value of a `--config KEY=VALUE` override and fits it to the kind its key already
 * holds. `override_value` either parses the text as one TOML value or falls back to the scalar
 * reading. `kind_below` looks up what the project tables, and then the built-in plugin tables,
 * hold at the path. `fit_to_key` uses that kind to wrap a text into a list or to refuse a non-list
 * value.
 */
#include "cli/config/override_values.hpp"

#include "cli/config/languages.hpp"
#include "cli/config/numbers.hpp"
#include "cli/config/overrides.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/document.hpp"
#include "plugin-api/registry.hpp"

namespace cli::config {

namespace {

// How much of a refused value its message shows.
constexpr std::size_t kShownValueBytes = 80;

// Returns null when any segment is missing or when an intermediate node is not a table.
const toml::node* node_at(const toml::table& table, std::string_view dotted) {
  const toml::table* current = &table;
  while (true) {
    const std::size_t dot = dotted.find('.');
    const toml::node* next = current->get(dotted.substr(0, dot));
    if (next == nullptr || dot == std::string_view::npos) return next;
    current = next->as_table();
    if (current == nullptr) return nullptr;
    dotted.remove_prefix(dot + 1);
  }
}

// Returns `none` both when the language has no table and when the path is absent from it.
toml::node_type kind_in(const std::map<std::string, toml::table>& tables, const std::string& name,
                        std::string_view path) {
  const auto table = tables.find(name);
  if (table == tables.end()) return toml::node_type::none;
  const toml::node* value = node_at(table->second, path);
  return value != nullptr ? value->type() : toml::node_type::none;
}

std::string_view toml_kind_name(toml::node_type kind) {
  switch (kind) {
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "a list";
    default:
      // Every remaining node kind, the date and time values, lands here.
      return "a date or time";
  }
}

}  // namespace

bool written_as_toml(std::string_view value) {
  value = trim(value);
  return !value.empty() && std::string_view("[{\"'").find(value.front()) != std::string_view::npos;
}

error::Result<std::unique_ptr<toml::node>> toml_value(std::string_view key, std::string_view value) {
  // Wrapping the text as the value of key `v` lets the file parser read one bare value. Input that
  // adds further keys, such as a newline and `w = 1`, produces more than one key and is refused
  // below.
  auto parsed = tomlio::parse("v = " + std::string(value) + "\n");
  if (parsed.ok() && parsed->size() == 1 && parsed->contains("v")) {
    // The parsed node is moved into a fresh heap node of the same concrete type, so the temporary
    // table can be dropped.
    return parsed->get("v")->visit([](auto&& node) -> std::unique_ptr<toml::node> {
      return std::make_unique<std::decay_t<decltype(node)>>(std::move(node));
    });
  }
  // The parser's place counts the "v = " put before the value: left out.
  std::string cause = parsed.ok() ? "more than one value" : parsed.error().message();
  // Drops the position suffix, because its column counts the four bytes "v = ".
  if (const std::size_t at = cause.rfind(" at line "); at != std::string::npos) cause.erase(at);
  return error::Error("--config " + text::escape_controls(key) + "=" +
                      text::escape_controls(text::cut(value, kShownValueBytes)) +
                      ": a value that starts with [, {, \" or ' is read as TOML, and this one is no TOML value (" +
                      cause + "); a text that starts so is written in quotes, as '[a]*.c'");
}

error::Result<std::unique_ptr<toml::node>> override_value(std::string_view key, std::string_view value) {
  if (written_as_toml(value)) return toml_value(key, value);
  return override_scalar(value);
}

toml::node_type kind_below(const PluginsConfig& plugins, std::string_view lang, std::string_view path) {
  const std::string written(lang);
  const std::string canonical = lang == "base" ? written : resolve_language_alias(lang);
  // The written name is searched before the canonical one, then "base". For "base", the same table
  // is looked up three times.
  for (const std::string& name : {written, canonical, std::string("base")}) {
    if (const toml::node_type kind = kind_in(plugins.lang_tables, name, path); kind != toml::node_type::none) {
      return kind;
    }
  }
  // For "base" every registered plugin is tried in order, and the first built-in table holding the
  // path decides. For a language, only the plugin of that canonical name is tried.
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    if (canonical != "base" && plugin->name() != canonical) continue;
    const toml::table builtin = plugin->config();
    if (const toml::node* value = node_at(builtin, path)) return value->type();
  }
  return toml::node_type::none;
}

error::Result<std::unique_ptr<toml::node>> fit_to_key(std::unique_ptr<toml::node> value, toml::node_type below,
                                                      std::string_view key) {
  // Only a key whose layers below hold a list changes anything. A list or table value is passed on
  // unchanged even then.
  if (below != toml::node_type::array || value->is_array() || value->is_table()) return value;
  if (value->is_string()) {
    auto list = std::make_unique<toml::array>();
    list->push_back(std::move(*value->as_string()));
    return std::unique_ptr<toml::node>(std::move(list));
  }
  const std::string shown = text::escape_controls(key);
  return error::Error("--config " + shown + " takes a list (" + shown + "=a,b or " + shown + "=[\"a\", \"b\"]), not " +
                      std::string(toml_kind_name(value->type())));
}

}  // namespace cli::config
