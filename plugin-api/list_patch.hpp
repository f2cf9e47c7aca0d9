// List patches: how a configuration layer adjusts an ordered list of names
// (node-table columns, card metrics, statistics keys, sizing and filter
// metrics) without restating it. A plain TOML array replaces the list; an
// op-table edits it:
//   { clear = true, remove = [..], replace = { old = "new" },
//     after = { anchor = [..] }, before = { anchor = [..] },
//     prepend = [..], add = [..] }
// Nothing here fails: values of the wrong type count as absent, names the
// list lacks are passed over.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toml/toml.hpp"

namespace api {

struct ListOverride {
  using Names = std::vector<std::string>;

  // Present only when the patch was a plain array: the new list.
  std::optional<Names> replacement;
  bool clear = false;
  Names remove;
  // (old, new) in ascending byte order of the old name.
  std::vector<std::pair<std::string, std::string>> replace;
  // (anchor, names) in ascending byte order of the anchor.
  std::vector<std::pair<std::string, Names>> after;
  std::vector<std::pair<std::string, Names>> before;
  Names prepend;
  Names add;

  // Reads a patch from an array (a replacement: its string elements), an
  // op-table (the seven op keys, others ignored) or anything else (the empty
  // patch).
  static ListOverride parse(const toml::node& value);

  // The patched copy of `list`, in this order: replacement, else clear,
  // remove, replace, after, before, prepend, add; the result always keeps
  // each name only at its first occurrence.
  Names apply(const Names& list) const;

  friend bool operator==(const ListOverride&, const ListOverride&) = default;
};

// Whether the table holds any of the seven op keys, whatever their values.
bool is_list_override(const toml::table& table);

// The five `[report]` list patches of one language or one project. The
// default value holds five empty patches.
struct ReportOverride {
  ListOverride columns;
  ListOverride card;
  ListOverride stats;
  ListOverride size;
  ListOverride filter;

  // Reads "columns", "card", "stats", "size" and "filter" of a `[report]`
  // table; an absent key gives the empty patch, other keys are ignored.
  static ReportOverride from_table(const toml::table& report);
  // `from_table` of the language table's "report" table; empty when the key
  // is absent or holds anything but a table.
  static ReportOverride from_config(const toml::table& language);

  friend bool operator==(const ReportOverride&, const ReportOverride&) = default;
};

}  // namespace api
