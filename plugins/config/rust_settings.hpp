// The lookups through which the Rust plugin reads its built-in table
// (plugins/defaults.toml with plugins/languages/rust/config.toml over it).
// A project's [plugins.rust] table never reaches them.
//
// Strings are views into the kept built-in table, valid for the life of the
// process; lists are built once, on first use. A string the Rust code needs
// that the table lacks is a fault of the build and stops the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::config::rust {

// The string value of a top-level key (`source_ext`, `dir_module_file`).
// Stops with "rust/config.toml `<key>` is missing".
std::string_view top_str(std::string_view key);

// The string value of `key` in the table `table` (`attribute_idents`,
// `fields`, `path_keywords`); only string entries count. Stops with
// "rust/config.toml [<table>] is missing `<key>`".
std::string_view table_str(std::string_view table, std::string_view key);

// [ids]: `crate`, `module`, `external`. Stops with "rust/config.toml [ids] is
// missing `<key>`".
std::string_view id_prefix(std::string_view key);

// [visibility]: `public`, `crate`, `super`, `private`. Stops with
// "rust/config.toml [visibility] is missing `<key>`".
std::string_view visibility(std::string_view key);

// `crate_root_file`. Stops with "rust/config.toml `crate_root_file`".
std::string_view crate_root_file();

// The list keys: their string elements in order.
const std::vector<std::string>& std_crates();
const std::vector<std::string>& module_roots();
const std::vector<std::string>& supported_targets();
const std::vector<std::string>& importable_targets();

// The string elements of the array under `key`, in order; non-strings are
// skipped, and a key that is absent or not an array gives an empty list.
std::vector<std::string> string_list(const toml::table& table, std::string_view key);

}  // namespace plugins::config::rust
