// What the Python import graph reads from the built-in Python table
// (plugins/defaults.toml with plugins/languages/python/config.toml over it),
// each read once per process. A project's [plugins.python] table never
// reaches them.
//
// The layers are compiled in, so a missing key is a fault of the build: the
// program stops with a message naming it ("[structure] key"). The list keys
// never stop it: an absent or ill-typed list is empty.
#pragma once

#include <string>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::python {

namespace structure {

// The structure settings, read whole on first use: one missing key stops the
// program even when the field it feeds is never used.
struct Settings {
  // [structure]: grammar node kinds the import extraction keys on.
  std::string import_statement;
  std::string import_from_statement;
  std::string dotted_name;
  std::string aliased_import;
  // The list keys.
  std::vector<std::string> extensions;
  std::vector<std::string> skip_dirs;
  std::vector<std::string> test_dirs;
  std::vector<std::string> test_files;
  std::vector<std::string> test_prefixes;
  std::vector<std::string> test_suffixes;
  // `detect_markers`: the files that mark a distribution's folder.
  std::vector<std::string> markers;
  // [ids].external, the prefix of external package ids ("ext:").
  std::string external_prefix;
  // `extensions` with "." in front (".py").
  std::vector<std::string> dotted_extensions;
  // [fields]: grammar field names.
  std::string name_field;
  std::string module_name_field;
  // [visibility]: the words of the `visibility` attribute.
  std::string public_word;
  std::string restricted_word;
  std::string private_word;
};

const Settings& config();

// The built-in Python table itself.
const toml::table& config_table();

// Stops the program unless [edge_kinds] of the built-in table has `uses`.
void require_uses_edge_kind();

// Stops the program unless [node_attributes] of the built-in table has
// `key` ("visibility", "loc", "external").
void require_node_attribute(std::string_view key);

}  // namespace structure

namespace imports {

// The settings of module naming.
struct Settings {
  std::string package_init_file;  // "__init__.py"
  std::vector<std::string> dotted_extensions;
};

const Settings& config();

}  // namespace imports

}  // namespace plugins::python
