// What the Markdown document graph reads from the built-in Markdown table
// (plugins/defaults.toml with plugins/languages/md/config.toml over it), read
// once per process. A project's [plugins.md] table never reaches it.
//
// The layers are compiled in, so a missing key is a fault of the build and
// stops the program with a message naming it:
//   "markdown [edge_kinds] is missing `uses`"
//   "markdown [node_attributes] is missing `<attribute>`"
//   "markdown [markers].fences"            ([markers] or its `fences` array)
//   "markdown [markers] is missing `<key>`" (link_open, url_scheme, mailto_prefix)
// The list keys never stop it: an absent `extensions` or `skip_dirs` is an
// empty list, and non-string items are skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::md {

// The built-in Markdown table itself.
const toml::table& load_config();

namespace structure {

// The keys of the counters written on each document node.
struct AttributeKeys {
  std::string loc;
  std::string headings;
  std::string max_depth;
  std::string code_lines;
  std::string links;
  std::string broken_links;
};

struct MarkdownConfig {
  // Extensions (no leading dot) of the documents, and of the link targets
  // that count as documents.
  std::vector<std::string> extensions;
  // Directory names pruned from the walk.
  std::vector<std::string> skip_dirs;
  // The kind of every edge ("uses").
  std::string uses;
  AttributeKeys attributes;
  // [markers]: a line starting with a fence opens or closes a code block;
  // `link_open` opens an inline link destination; a target holding
  // `url_scheme` or starting with `mailto_prefix` is external.
  std::vector<std::string> fences;
  std::string link_open;
  std::string url_scheme;
  std::string mailto_prefix;
};

// Reads the record from `table`, checking the keys in the order of the
// fields; stops the program at the first one missing (see above).
MarkdownConfig read_config(const toml::table& table);

// The record of the built-in table, read on first use.
const MarkdownConfig& config();

}  // namespace structure
}  // namespace plugins::md
