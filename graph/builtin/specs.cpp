/*
 * Maps catalogue texts onto the plugin interface's enums, converts line feeds to and from "<br>",
 * and assembles attribute specifications and report lists from the process-wide catalogue. Each
 * accessor reads `builtin_catalogue`, which is decoded on first use, and returns copies.
 */
#include "graph/builtin/specs.hpp"

#include "graph/builtin/catalogue.hpp"

namespace graph::builtin {

api::ValueType value_type_of(std::string_view text) {
  // Matching is exact and case-sensitive, so "Int" falls through to float.
  if (text == "int") return api::ValueType::Int;
  if (text == "str" || text == "string") return api::ValueType::Str;
  if (text == "bool") return api::ValueType::Bool;
  return api::ValueType::Float;
}

api::Direction direction_of(const std::optional<std::string>& text) {
  // An absent optional compares unequal to both words, so it yields neutral.
  if (text == "higher_better") return api::Direction::HigherBetter;
  if (text == "lower_better") return api::Direction::LowerBetter;
  return api::Direction::Neutral;
}

std::string lines_to_br(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Only '\n' is replaced, so the '\r' of a "\r\n" pair stays in the text.
    if (c == '\n') {
      out += "<br>";
    } else {
      out += c;
    }
  }
  return out;
}

// A literal "<br>" that was typed in the source text also turns into a line feed, so "a<br>b"
// becomes "a\nb" whatever it came from.
std::string br_to_lines(std::string_view text) {
  static constexpr std::string_view kBreak = "<br>";
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (auto at = text.find(kBreak); at != std::string_view::npos; at = text.find(kBreak, start)) {
    out.append(text.substr(start, at - start)).push_back('\n');
    start = at + kBreak.size();
  }
  out.append(text.substr(start));
  return out;
}

namespace {

// Absence is kept, so the spec can tell "no text" apart from an empty text.
std::optional<std::string> with_br(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return lines_to_br(*text);
}

}  // namespace

api::AttributeSpec FieldDef::to_attribute_spec() const {
  api::AttributeSpec spec;
  spec.value_type = value_type_of(value_type);
  spec.label = label;
  // When `name` and `short` are absent they copy `label`, which may itself be absent.
  spec.name = name ? name : label;
  spec.short_ = short_ ? short_ : label;
  spec.description = with_br(description);
  spec.remediation = with_br(remediation);
  spec.formula = formula_pretty;
  spec.calc = formula_js;
  spec.direction = direction_of(direction);
  spec.abbreviate = abbreviate;
  spec.group = category;
  spec.omit_at = omit_at;
  return spec;
}

std::pair<api::AttributeSpecs, api::AttributeGroups> builtin_node_attributes() {
  const Builtin& catalogue = builtin_catalogue();
  api::AttributeSpecs specs;
  // Entries without a label are left out; they stay measured counts without a shown attribute.
  for (const auto& [key, def] : catalogue.ast) {
    if (def.label) specs.insert_or_assign(key, def.to_attribute_spec());
  }
  // This runs after the `[ast]` loop, so a key found in both tables ends with its `[fields]`
  // entry.
  for (const auto& [key, def] : catalogue.fields) specs.insert_or_assign(key, def.to_attribute_spec());
  return {std::move(specs), catalogue.categories};
}

std::pair<api::AttributeSpecs, api::AttributeGroups> builtin_coupling_attributes() {
  const Builtin& catalogue = builtin_catalogue();
  api::AttributeSpecs specs;
  for (const auto& [key, def] : catalogue.coupling) specs.emplace(key, def.to_attribute_spec());
  api::AttributeGroups groups;
  // Only the "coupling" category is handed on, and when the catalogue has none the group map is
  // empty.
  if (auto found = catalogue.categories.find("coupling"); found != catalogue.categories.end()) {
    groups.emplace("coupling", found->second);
  }
  return {std::move(specs), std::move(groups)};
}

api::CycleKinds builtin_cycle_kinds() { return builtin_catalogue().cycles; }

ReportLists builtin_report_view() {
  const ReportView& view = builtin_catalogue().report;
  // `stats` is not part of these lists.
  return {view.columns, view.default_sort, view.card, view.size, view.filter};
}

std::vector<std::string> builtin_mean_stat_keys() {
  std::vector<std::string> keys;
  for (const auto& [key, formula] : builtin_catalogue().report.stats) {
    // The comparison is exact text: for key "loc", "agg('loc', 'avg', 'not_empty')" matches, while
    // the same formula without the spaces does not.
    if (formula == "agg('" + key + "', 'avg', 'not_empty')") keys.push_back(key);
  }
  return keys;
}

}  // namespace graph::builtin
