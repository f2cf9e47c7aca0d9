// What the Go import graph reads from the built-in Go table
// (plugins/defaults.toml with plugins/languages/go/config.toml over it), each
// read once per process. A project's [plugins.go] table never reaches them.
//
// The layers are compiled in, so a missing key is a fault of the build: the
// program stops with a message naming it. The list keys never stop it: an
// absent or ill-typed list is empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::go {

// The built-in Go table.
const toml::table& load_config();

namespace structure {

// The structure settings, read whole on first use.
struct GoStructureConfig {
  std::vector<std::string> extensions;
  std::vector<std::string> skip_dirs;
  std::vector<std::string> test_dirs;
  std::vector<std::string> test_suffixes;
  // [ids].external, the prefix of external package ids ("ext:").
  std::string external_prefix;
  // [structure]: the grammar kinds the import scan keys on, the manifest's
  // file name and the prefix of its module line ("module ").
  std::string import_declaration;
  std::string interpreted_string_literal;
  std::string module_file;
  std::string module_directive;
};

// Stops the program with "go [ids].external (inherited from defaults.toml)"
// or "[structure] key" when a required key is missing.
const GoStructureConfig& config();

// Stops the program unless [edge_kinds] of the built-in table has `uses`;
// checked once per process.
void uses_edge_kind();

// Stops the program unless [node_attributes] of the built-in table has
// `key` ("loc", "external").
void require_node_attribute(std::string_view key);

}  // namespace structure
}  // namespace plugins::go
