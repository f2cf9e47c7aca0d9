// Decoding the graph-schema records of a language configuration from TOML:
// attribute specifications, node kinds, edge kinds, attribute groups, their
// thresholds and enumerations. Records are read by key; keys a record does
// not know are passed over; a failure names the key path below the decoded
// value (see platform/toml/decode.hpp).
//
//   AttributeSpec   value_type (required: "bool", "int", "float", "str"),
//                   label, name, short, description, remediation, formula,
//                   calc, direction ("neutral" unless given), abbreviate,
//                   group, thresholds, omit_at (0.0 unless given)
//   Thresholds      info, warning (both required numbers)
//   NodeKindSpec    label, plural, fill, stroke, external (all optional)
//   EdgeKindSpec    flow (required), label, description
//   AttributeGroup  label, description
#pragma once

#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"
#include "platform/toml/decode.hpp"

namespace plugins::config {

tomlio::Status decode_value_type(const toml::node& node, api::ValueType& out);
tomlio::Status decode_direction(const toml::node& node, api::Direction& out);
tomlio::Status decode_thresholds(const toml::node& node, api::Thresholds& out);
tomlio::Status decode_attribute_spec(const toml::node& node, api::AttributeSpec& out);
tomlio::Status decode_node_kind(const toml::node& node, api::NodeKindSpec& out);
tomlio::Status decode_edge_kind(const toml::node& node, api::EdgeKindSpec& out);
tomlio::Status decode_attribute_group(const toml::node& node, api::AttributeGroup& out);

}  // namespace plugins::config
