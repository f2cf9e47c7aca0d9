/*
 * Declares how each table of a metric catalogue is decoded from TOML by key name, and keeps the
 * embedded catalogue and its `[defaults]` as function-local statics built on the first call. Each
 * record is built once and returned by reference, so every decoding shares it. A metric entry that
 * lacks `value_type` or `omit_at` gets it by calling `field_defaults`, so the first such entry
 * also triggers decoding of the embedded text's `[defaults]` through `Wrap`. That holds for any
 * text passed to `parse_builtin`, not only the embedded one.
 */
#include "graph/builtin/catalogue.hpp"

#include <string>

#include "platform/toml/decode.hpp"
#include "platform/toml/document.hpp"
#include "plugin-api/texts.hpp"

namespace graph::builtin {

const tomlio::Record<FieldDefaults>& toml_record(tomlio::Tag<FieldDefaults>) {
  // Both keys must be present, or the whole defaults decoding fails and, for the embedded text,
  // `field_defaults` faults.
  static const auto record = tomlio::Record<FieldDefaults>("FieldDefaults", tomlio::UnknownKeys::Skip)
                                 .required("value_type", &FieldDefaults::value_type)
                                 .required("omit_at", &FieldDefaults::omit_at);
  return record;
}

const tomlio::Record<Wrap>& toml_record(tomlio::Tag<Wrap>) {
  // Skip lets the full catalogue text be decoded as a `Wrap`: every table but `defaults` is
  // ignored, so only `[defaults]` has to be valid here.
  static const auto record =
      tomlio::Record<Wrap>("Wrap", tomlio::UnknownKeys::Skip).required("defaults", &Wrap::defaults);
  return record;
}

const tomlio::Record<FieldDef>& toml_record(tomlio::Tag<FieldDef>) {
  // Unknown keys fail the entry. The two defaulted hooks run for each entry missing the key and
  // read the embedded catalogue's defaults, never those of the text being decoded.
  static const auto record = tomlio::Record<FieldDef>("FieldDef", tomlio::UnknownKeys::Reject)
                                 .defaulted("value_type", &FieldDef::value_type, default_value_type)
                                 .field("label", &FieldDef::label)
                                 .field("name", &FieldDef::name)
                                 .field("short", &FieldDef::short_)
                                 .field("description", &FieldDef::description)
                                 .field("remediation", &FieldDef::remediation)
                                 .field("formula_cel", &FieldDef::formula_cel)
                                 .field("formula_pretty", &FieldDef::formula_pretty)
                                 .field("formula_js", &FieldDef::formula_js)
                                 .field("direction", &FieldDef::direction)
                                 .field("category", &FieldDef::category)
                                 .field("abbreviate", &FieldDef::abbreviate)
                                 .defaulted("omit_at", &FieldDef::omit_at, default_omit_at);
  return record;
}

const tomlio::Record<ReportView>& toml_record(tomlio::Tag<ReportView>) {
  // Unknown keys fail the `[report]` table; `stats` is kept whole as a key-to-formula map.
  static const auto record = tomlio::Record<ReportView>("ReportView", tomlio::UnknownKeys::Reject)
                                 .field("columns", &ReportView::columns)
                                 .field("default_sort", &ReportView::default_sort)
                                 .field("card", &ReportView::card)
                                 .field("size", &ReportView::size)
                                 .field("filter", &ReportView::filter)
                                 .field("stats", &ReportView::stats);
  return record;
}

namespace {

// The shared records of the plugin interface, read the catalogue's way:
// every key optional, unknown keys skipped.
tomlio::Status decode_group(const toml::node& node, api::AttributeGroup& out) {
  // The record is built on the first call and reused for every group after that.
  static const auto record = tomlio::Record<api::AttributeGroup>("AttributeGroup", tomlio::UnknownKeys::Skip)
                                 .field("label", &api::AttributeGroup::label)
                                 .field("description", &api::AttributeGroup::description);
  return record.decode(node, out);
}

tomlio::Status decode_cycle_kind(const toml::node& node, api::CycleKindSpec& out) {
  static const auto record = tomlio::Record<api::CycleKindSpec>("CycleKindSpec", tomlio::UnknownKeys::Skip)
                                 .field("label", &api::CycleKindSpec::label)
                                 .field("description", &api::CycleKindSpec::description)
                                 .field("remediation", &api::CycleKindSpec::remediation);
  return record.decode(node, out);
}

}  // namespace

const tomlio::Record<Builtin>& toml_record(tomlio::Tag<Builtin>) {
  // The top level skips unknown keys. Because `defaults` is not listed, the catalogue's own
  // `[defaults]` table passes through here without being read.
  static const auto record =
      tomlio::Record<Builtin>("Builtin", tomlio::UnknownKeys::Skip)
          .field_with("categories", &Builtin::categories,
                      [](const toml::node& node, api::AttributeGroups& out) {
                        // Each value of the `categories` map is decoded with the group record
                        // above, so an entry's unknown keys are skipped.
                        return tomlio::decode_map_with(node, out, decode_group);
                      })
          .field("ast", &Builtin::ast)
          .field("fields", &Builtin::fields)
          .field("coupling", &Builtin::coupling)
          .field_with("cycles", &Builtin::cycles,
                      [](const toml::node& node, api::CycleKinds& out) {
                        return tomlio::decode_map_with(node, out, decode_cycle_kind);
                      })
          .field("report", &Builtin::report);
  return record;
}

namespace {

// A TOML syntax error is returned as it is. Only a document that parses reaches the record
// decoding, whose error or value becomes the result.
template <class T>
error::Result<T> parse_as(std::string_view text) {
  auto table = tomlio::parse(text);
  if (!table.ok()) return std::move(table).error();
  return tomlio::decode<T>(*table);
}

}  // namespace

error::Result<Builtin> parse_builtin(std::string_view text) { return parse_as<Builtin>(text); }

error::Result<Wrap> parse_builtin_defaults(std::string_view text) { return parse_as<Wrap>(text); }

const Builtin& builtin_catalogue() {
  static const Builtin catalogue = [] {
    auto parsed = parse_builtin(api::embedded_text(kCatalogueText));
    // A fault here means the embedded text itself does not decode, and the program depends on it.
    if (!parsed.ok()) api::embedded_fault("metrics/builtin.toml parses", parsed.error().message());
    return std::move(parsed).value();
  }();
  return catalogue;
}

const FieldDefaults& field_defaults() {
  // This initialisation goes through `Wrap` and `FieldDefaults` only, neither of which calls the
  // defaulted hooks, so it can run inside the catalogue's first decoding without re-entering
  // itself.
  static const FieldDefaults defaults = [] {
    auto parsed = parse_builtin_defaults(api::embedded_text(kCatalogueText));
    if (!parsed.ok()) api::embedded_fault("metrics/builtin.toml [defaults] parses", parsed.error().message());
    return std::move(parsed).value().defaults;
  }();
  return defaults;
}

// The value is returned as a copy each time, which suits the defaulted hook that assigns it into
// an entry.
std::string default_value_type() { return field_defaults().value_type; }

double default_omit_at() { return field_defaults().omit_at; }

}  // namespace graph::builtin
