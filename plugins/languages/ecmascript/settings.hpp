// What the JavaScript and TypeScript structure code reads from the built-in
// ECMAScript table (plugins/defaults.toml with ecmascript/config.toml over
// it), each group read once per process. A project's [plugins.js] or
// [plugins.ts] table never reaches them: only `extensions` and
// `resolution_order` come from the effective table, and the plugins read
// those themselves.
//
// The layers are compiled in, so a missing string key is a fault of the
// build: the program stops with a message naming it. The list keys never stop
// it: an absent or ill-typed list is empty and its non-string items are
// skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::ecmascript {

// The built-in ECMAScript table.
const toml::table& load_config();

namespace cfg {

// [visibility].public ("public"), the `visibility` of every file node.
const std::string& visibility_public();
// [ids].external ("ext:"), the prefix of external package ids.
const std::string& external_prefix();

// `skip_dirs` (pruned from the walk) and `skip_suffixes` (dropped after it).
struct SkipLists {
  std::vector<std::string> skip_dirs;
  std::vector<std::string> skip_suffixes;
};
const SkipLists& skip_lists();

// The test-file conventions.
struct TestLists {
  std::vector<std::string> test_dirs;
  std::vector<std::string> test_infixes;
  std::vector<std::string> test_stem_suffixes;
};
const TestLists& test_lists();

// Stops the program unless [edge_kinds] of the built-in table has `uses`.
void require_uses_edge_kind();
// Stops the program unless [node_attributes] of the built-in table has
// `key` ("visibility", "loc", "external").
void require_node_attribute(std::string_view key);

}  // namespace cfg

namespace imports {

// Module naming: preferred source roots, suffixes stripped from a module key
// (first match wins), the stem that stands for its directory, and the
// specifier prefix that resolves against the source root.
struct ModuleSettings {
  std::vector<std::string> source_dirs;
  std::vector<std::string> module_strip_exts;
  std::string index_file;
  std::string alias_prefix;
};
const ModuleSettings& config();

// The node kinds, callee text and field names the import extractor keys on.
struct SyntaxSettings {
  std::string import_statement;
  std::string export_statement;
  std::string call_expression;
  std::string string;
  std::string require;
  std::string function_field;
  std::string arguments_field;
};
const SyntaxSettings& syntax();

}  // namespace imports
}  // namespace plugins::ecmascript
