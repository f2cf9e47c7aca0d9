// The C-family settings record: what the C and C++ plugins' `detect` and
// `structure` read from the language's effective table (the built-in table
// with the project's [plugins.base] and [plugins.<lang>] tables over it),
// built afresh on every call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::cfamily {

struct CFamilyConfig {
  // The list keys: their string items in order; an absent or ill-typed key
  // is an empty list.
  std::vector<std::string> extensions;     // source file extensions ("c", "h")
  std::vector<std::string> skip_dirs;      // directory names pruned by the walk
  std::vector<std::string> test_dirs;      // a path segment that marks a test file
  std::vector<std::string> test_suffixes;  // a file name ending that marks one
  std::vector<std::string> include_dirs;   // names of the folders `<…>` includes are found in
  std::string external_prefix;             // [ids].external, "ext:"
  std::string uses_kind;                   // "uses", an [edge_kinds] entry
  std::string loc_attribute;               // "loc", a [node_attributes] entry
  std::string external_attribute;          // "external", a [node_attributes] entry
  std::string include_directive;           // [structure].include_directive, "include"
};

// The record of a C or C++ effective table. A table that lacks one of the
// required keys stops the program with its message (see
// plugins/config/cfamily_keys.hpp): the configuration loader checks every
// project's tables first, so only a fault of the built-in layers gets here.
CFamilyConfig config(const toml::table& lang);

// The keys of the effective table `config` reads: a project's setting of
// one changes what `detect` and `structure` see.
inline constexpr std::string_view kProjectKeys[] = {"extensions", "skip_dirs",       "test_dirs", "test_suffixes",
                                                    "include_dirs", "ids",           "edge_kinds", "node_attributes",
                                                    "structure"};

}  // namespace plugins::cfamily
