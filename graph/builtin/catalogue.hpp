// The built-in metric catalogue, `metrics/builtin.toml`, decoded once on
// first use and kept for the life of the process: metric categories, the
// counts measured from the syntax tree (`ast`), the derived metrics with
// their CEL formulas (`fields`), the coupling metrics, the cycle kinds and
// the report views. Its `[defaults]` table is the single source of the
// fallbacks of every metric entry, built-in or a project's own.
//
// The text is compiled into the program: a text that does not decode stops
// the program ("metrics/builtin.toml parses: …").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"

namespace graph::builtin {

// The fallbacks of a metric entry (`[defaults]`).
struct FieldDefaults {
  std::string value_type;
  double omit_at = 0.0;

  friend bool operator==(const FieldDefaults&, const FieldDefaults&) = default;
};

// The catalogue text read for its `[defaults]` table only.
struct Wrap {
  FieldDefaults defaults;
};

// One metric entry of `[ast]`, `[fields]` or `[coupling]`, texts as written.
struct FieldDef {
  std::string value_type;
  std::optional<std::string> label;
  std::optional<std::string> name;
  std::optional<std::string> short_;  // key "short"
  std::optional<std::string> description;
  std::optional<std::string> remediation;
  std::optional<std::string> formula_cel;
  std::optional<std::string> formula_pretty;
  std::optional<std::string> formula_js;
  std::optional<std::string> direction;
  std::optional<std::string> category;
  std::optional<bool> abbreviate;
  double omit_at = 0.0;

  // The attribute specification shown to the outside world: `name` and
  // `short` fall back to `label`, line feeds in the texts become "<br>",
  // `formula_pretty` is the formula and `formula_js` the viewer's calc.
  api::AttributeSpec to_attribute_spec() const;

  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// The `[report]` table: the starting lists of every level's view and the
// aggregate statistics (output key to graph-scope formula).
struct ReportView {
  std::vector<std::string> columns;
  std::vector<std::string> default_sort;
  std::vector<std::string> card;
  std::vector<std::string> size;
  std::vector<std::string> filter;
  std::map<std::string, std::string> stats;

  friend bool operator==(const ReportView&, const ReportView&) = default;
};

// The decoded catalogue; every map in byte order of keys.
struct Builtin {
  api::AttributeGroups categories;
  std::map<std::string, FieldDef> ast;
  std::map<std::string, FieldDef> fields;
  std::map<std::string, FieldDef> coupling;
  api::CycleKinds cycles;
  ReportView report;
};

// The embedded text's key.
inline constexpr std::string_view kCatalogueText = "metrics/builtin.toml";

// The process-wide catalogue, decoded from the embedded text on first use.
const Builtin& builtin_catalogue();
// The process-wide `[defaults]`, decoded from the embedded text on first use
// (also from within the first decoding of the catalogue).
const FieldDefaults& field_defaults();
// The fallback `value_type` and `omit_at` of a metric entry.
std::string default_value_type();
double default_omit_at();

// Decodes a catalogue text. An entry without `value_type` or `omit_at`
// takes the process-wide defaults.
error::Result<Builtin> parse_builtin(std::string_view text);
// Decodes only the `[defaults]` table of a catalogue text.
error::Result<Wrap> parse_builtin_defaults(std::string_view text);

}  // namespace graph::builtin
