// The graph-schema views of a language table: each of the tables
// [edge_kinds], [node_kinds], [node_attributes], [edge_attributes] and
// [attribute_groups] as a sorted map from id to its record. An absent table
// gives an empty map; nothing is kept between calls.
//
// Each view comes in two forms. `try_…` returns the decoding failure as an
// error: "[edge_kinds] shape", then the decoder's message with the key path
// from the language table down ("in `edge_kinds.uses.flow`"). The plain form
// is what the plugin operations call: they cannot return errors, so a failure
// stops the program. The configuration loader runs `check_language_table`
// (check.hpp) on every plugin's effective table before any plugin operation
// sees it, so a project's wrongly shaped table ends the run as an ordinary
// error and the plain form can only stop on a fault of the embedded layers.
#pragma once

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"

namespace plugins::config {

error::Result<api::EdgeKinds> try_edge_kinds(const toml::table& table);
error::Result<api::NodeKinds> try_node_kinds(const toml::table& table);
error::Result<api::AttributeSpecs> try_node_attributes(const toml::table& table);
error::Result<api::AttributeSpecs> try_edge_attributes(const toml::table& table);
error::Result<api::AttributeGroups> try_attribute_groups(const toml::table& table);

api::EdgeKinds edge_kinds(const toml::table& table);
api::NodeKinds node_kinds(const toml::table& table);
api::AttributeSpecs node_attributes(const toml::table& table);
api::AttributeSpecs edge_attributes(const toml::table& table);
api::AttributeGroups attribute_groups(const toml::table& table);

}  // namespace plugins::config
