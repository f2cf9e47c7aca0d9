/*
 * Holds the tomlio records and word tables that decode a plugin's metric specifications and its
 * node, edge and attribute-group kinds. Each record and word table is built once, in a
 * function-local static, and every record skips unknown keys. The public decode_* functions are
 * thin entry points onto them. The attribute-spec record reuses decode_value_type,
 * decode_direction and decode_thresholds for its fields, so those words and bounds are checked the
 * same way wherever they appear. decode_attribute_spec adds the one check its record does not
 * make: that value_type is present.
 */
#include "plugins/config/specs.hpp"

#include <optional>

namespace plugins::config {
namespace {

// The records are built here, over the shared types, rather than registered
// for every decoder of the program: other configurations spell some of these
// values differently (the metric catalogue writes "string" for "str").

const tomlio::Enum<api::ValueType>& value_type_words() {
  static const tomlio::Enum<api::ValueType> words({{"bool", api::ValueType::Bool},
                                                   {"int", api::ValueType::Int},
                                                   {"float", api::ValueType::Float},
                                                   {"str", api::ValueType::Str}});
  return words;
}

const tomlio::Enum<api::Direction>& direction_words() {
  static const tomlio::Enum<api::Direction> words({{"neutral", api::Direction::Neutral},
                                                   {"lower_better", api::Direction::LowerBetter},
                                                   {"higher_better", api::Direction::HigherBetter}});
  return words;
}

const tomlio::Record<api::Thresholds>& thresholds_record() {
  // Both bounds must be given and each is checked with tomlio::finite. A table that lacks
  // `warning` fails even when `info` is valid.
  static const auto record = tomlio::Record<api::Thresholds>("Thresholds", tomlio::UnknownKeys::Skip)
                                 .required_with("info", &api::Thresholds::info, tomlio::finite)
                                 .required_with("warning", &api::Thresholds::warning, tomlio::finite);
  return record;
}

const tomlio::Record<api::AttributeSpec>& attribute_spec_record() {
  using S = api::AttributeSpec;
  // The TOML key `short` fills the member short_. The enumerated values and the thresholds go
  // through this file's own decoders rather than the shared ones.
  static const auto record =
      tomlio::Record<S>("AttributeSpec", tomlio::UnknownKeys::Skip)
          .field_with("value_type", &S::value_type, decode_value_type)
          .field("label", &S::label)
          .field("name", &S::name)
          .field("short", &S::short_)
          .field("description", &S::description)
          .field("remediation", &S::remediation)
          .field("formula", &S::formula)
          .field("calc", &S::calc)
          .field_with("direction", &S::direction, decode_direction)
          .field("abbreviate", &S::abbreviate)
          .field("group", &S::group)
          .field_with("thresholds", &S::thresholds,
                      [](const toml::node& node, std::optional<api::Thresholds>& out) -> tomlio::Status {
                        // The table is decoded into a local, so the optional is set only when the
                        // whole table decodes; on failure `out` keeps its previous value.
                        api::Thresholds thresholds;
                        if (auto err = decode_thresholds(node, thresholds)) return err;
                        out = thresholds;
                        return std::nullopt;
                      })
          .field_with("omit_at", &S::omit_at, tomlio::finite);
  return record;
}

}  // namespace

tomlio::Status decode_value_type(const toml::node& node, api::ValueType& out) {
  return value_type_words().decode(node, out);
}

tomlio::Status decode_direction(const toml::node& node, api::Direction& out) {
  return direction_words().decode(node, out);
}

tomlio::Status decode_thresholds(const toml::node& node, api::Thresholds& out) {
  return thresholds_record().decode(node, out);
}

tomlio::Status decode_attribute_spec(const toml::node& node, api::AttributeSpec& out) {
  // Decoding into a local spec keeps `out` unchanged on any failure, including the missing
  // value_type below.
  api::AttributeSpec spec;
  if (auto err = attribute_spec_record().decode(node, spec)) return err;
  // `value_type` is required; it is read by its own decoder, so its absence
  // is checked once every entry decoded (it is the record's only required
  // field, so the order of failures is that of any other record).
  if (!node.as_table()->contains("value_type")) return tomlio::missing_field("value_type");
  out = std::move(spec);
  return std::nullopt;
}

tomlio::Status decode_node_kind(const toml::node& node, api::NodeKindSpec& out) {
  using S = api::NodeKindSpec;
  // Built on the first call and reused; all five fields are optional.
  static const auto record = tomlio::Record<S>("NodeKindSpec", tomlio::UnknownKeys::Skip)
                                 .field("label", &S::label)
                                 .field("plural", &S::plural)
                                 .field("fill", &S::fill)
                                 .field("stroke", &S::stroke)
                                 .field("external", &S::external);
  return record.decode(node, out);
}

tomlio::Status decode_edge_kind(const toml::node& node, api::EdgeKindSpec& out) {
  using S = api::EdgeKindSpec;
  static const auto record = tomlio::Record<S>("EdgeKindSpec", tomlio::UnknownKeys::Skip)
                                 .required("flow", &S::flow)
                                 .field("label", &S::label)
                                 .field("description", &S::description);
  return record.decode(node, out);
}

tomlio::Status decode_attribute_group(const toml::node& node, api::AttributeGroup& out) {
  using S = api::AttributeGroup;
  // Both keys are optional, so an empty table decodes without error.
  static const auto record = tomlio::Record<S>("AttributeGroup", tomlio::UnknownKeys::Skip)
                                 .field("label", &S::label)
                                 .field("description", &S::description);
  return record.decode(node, out);
}

}  // namespace plugins::config
