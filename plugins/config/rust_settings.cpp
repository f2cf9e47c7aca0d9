/*
 * Reads strings and string lists from the built-in Rust chain table that builtin(Chain::Rust)
 * returns. Every string getter goes through string_in, which returns null instead of failing for a
 * missing holder table, a missing key or a non-string value. The getter then reports that null
 * through api::embedded_fault. Each list getter copies its list once, via string_list, into a
 * function-local static.
 */
#include "plugins/config/rust_settings.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"

namespace plugins::config::rust {
namespace {

const toml::table& table() { return builtin(Chain::Rust); }

// The result points into the table's own string, so it lives as long as the table does.
const std::string* string_in(const toml::table* holder, std::string_view key) {
  if (holder == nullptr) return nullptr;
  const auto* value = holder->get_as<std::string>(key);
  return value != nullptr ? &value->get() : nullptr;
}

// A `name` that is absent or not a table makes get_as return null, which string_in treats as a
// missing key, so both cases give the same message.
std::string_view in_table_or_stop(std::string_view name, std::string_view key) {
  if (const std::string* value = string_in(table().get_as<toml::table>(name), key)) return *value;
  api::embedded_fault("rust/config.toml [" + std::string(name) + "] is missing `" + std::string(key) + "`",
                      "absent or not a string");
}

}  // namespace

std::string_view top_str(std::string_view key) {
  if (const std::string* value = string_in(&table(), key)) return *value;
  api::embedded_fault("rust/config.toml `" + std::string(key) + "` is missing", "absent or not a string");
}

std::string_view table_str(std::string_view name, std::string_view key) {
  return in_table_or_stop(name, key);
}

std::string_view id_prefix(std::string_view key) { return in_table_or_stop("ids", key); }

std::string_view visibility(std::string_view key) { return in_table_or_stop("visibility", key); }

std::string_view crate_root_file() {
  if (const std::string* value = string_in(&table(), "crate_root_file")) return *value;
  api::embedded_fault("rust/config.toml `crate_root_file`", "absent or not a string");
}

const std::vector<std::string>& std_crates() {
  static const std::vector<std::string> list = string_list(table(), "std_crates");
  return list;
}

const std::vector<std::string>& module_roots() {
  static const std::vector<std::string> list = string_list(table(), "module_roots");
  return list;
}

const std::vector<std::string>& supported_targets() {
  static const std::vector<std::string> list = string_list(table(), "supported_targets");
  return list;
}

const std::vector<std::string>& importable_targets() {
  static const std::vector<std::string> list = string_list(table(), "importable_targets");
  return list;
}

// For example, ["a", 1, "b"] yields {"a", "b"}.
std::vector<std::string> string_list(const toml::table& table, std::string_view key) {
  std::vector<std::string> list;
  if (const auto* array = table.get_as<toml::array>(key)) {
    for (const toml::node& element : *array) {
      if (const auto* text = element.as_string()) list.push_back(text->get());
    }
  }
  return list;
}

}  // namespace plugins::config::rust
