// What the C# namespace graph reads from the built-in C# table
// (plugins/defaults.toml with plugins/languages/csharp/config.toml over it),
// read whole once per process. A project's [plugins.csharp] table never
// reaches it.
//
// The layers are compiled in, so a missing key is a fault of the build: the
// program stops with a message naming it ("[structure] key", "[fields].name",
// "[fields].qualifier", "csharp [ids].external (inherited from
// defaults.toml)", "csharp [edge_kinds] is missing `uses`", "csharp
// [node_attributes] is missing `loc`" or "... `external`"). The list keys
// never stop it: an absent or ill-typed list is empty and its non-string
// items are skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::csharp::structure {

struct Settings {
  std::vector<std::string> extensions;
  std::vector<std::string> skip_dirs;
  std::vector<std::string> test_dirs;
  // The last dot-separated part of a test project's folder name ends with
  // one of `test_project_suffixes` or is one of `test_project_names`.
  std::vector<std::string> test_project_suffixes;
  std::vector<std::string> test_project_names;
  std::vector<std::string> test_suffixes;
  // The extensions of a project's file, without dots ("csproj").
  std::vector<std::string> project_extensions;
  // [ids].external, the prefix of external namespace ids ("ext:").
  std::string external_prefix;
  // The keys of [edge_kinds] and [node_attributes] the graph tags with.
  std::string uses_edge;
  std::string loc_attribute;
  std::string external_attribute;
  // [structure]: grammar node kinds the namespace extraction keys on.
  std::string using_directive;
  std::string namespace_declaration;
  std::string file_scoped_namespace_declaration;
  std::string qualified_name;
  std::string identifier;
  std::string alias_qualified_name;
  std::string generic_name;
  // [structure].type_declarations: the declarations of a namespace's types.
  std::vector<std::string> type_declarations;
  // An unnamed token: the keyword of `using static`.
  std::string static_keyword;
  // An unnamed token: the keyword of a namespace declaration.
  std::string namespace_keyword;
  // [fields].name: the field of a namespace's name, of a using alias and of
  // the last segment of a qualified name; [fields].qualifier: the segments
  // before it.
  std::string name_field;
  std::string qualifier_field;
};

// The settings, read on first use; a missing key stops the program even when
// the field it feeds is never used.
const Settings& config();

// The built-in C# table itself.
const toml::table& config_table();

}  // namespace plugins::csharp::structure
