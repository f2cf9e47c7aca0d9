// Attribute specifications and the other catalogue parts handed to the
// projection, the language run, the gate and the documents. Every accessor
// returns fresh copies; the catalogue itself never changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"

namespace graph::builtin {

// "int" → integer, "str"/"string" → string, "bool" → boolean, anything else
// (also "float") → float.
api::ValueType value_type_of(std::string_view text);
// "higher_better" / "lower_better"; anything else or nothing → neutral.
api::Direction direction_of(const std::optional<std::string>& text);
// Every line feed replaced by "<br>", the line break of the report page.
std::string lines_to_br(std::string_view text);
// Every "<br>" replaced by a line feed: a description or remediation as
// plain text, for the terminal, a prompt or a log, whose readers take no
// HTML.
std::string br_to_lines(std::string_view text);

// The `[ast]` entries that have a label and every `[fields]` entry, by key,
// with a copy of the categories.
std::pair<api::AttributeSpecs, api::AttributeGroups> builtin_node_attributes();
// The `[coupling]` entries, with the "coupling" category when there is one.
std::pair<api::AttributeSpecs, api::AttributeGroups> builtin_coupling_attributes();
// The cycle kinds of the catalogue.
api::CycleKinds builtin_cycle_kinds();

// The five starting lists of a level's view.
struct ReportLists {
  std::vector<std::string> columns;
  std::vector<std::string> default_sort;
  std::vector<std::string> card;
  std::vector<std::string> size;
  std::vector<std::string> filter;
};
ReportLists builtin_report_view();

// The `[report.stats]` keys whose formula is exactly
// "agg('<key>', 'avg', 'not_empty')", ascending.
std::vector<std::string> builtin_mean_stat_keys();

}  // namespace graph::builtin
