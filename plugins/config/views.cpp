/*
 * Decodes each schema table of a language table through one template. view hands the table and key
 * to decode_shape, whose callback runs decode_map_with with that table's record decoder. The try_
 * functions return the result unchanged. The plain functions unwrap it with or_stop, which stops
 * the program on an error, as the death test shows. Node and edge attributes share
 * decode_attribute_spec and differ only in the key they read.
 */
#include "plugins/config/views.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "plugin-api/texts.hpp"
#include "plugins/config/shape.hpp"
#include "plugins/config/specs.hpp"

namespace plugins::config {
namespace {

// T is the record type and Decode the per-record decoder. The result is a std::map, so ids come
// out sorted.
template <class T, class Decode>
error::Result<std::map<std::string, T>> view(const toml::table& table, std::string_view key, Decode decode) {
  return decode_shape<std::map<std::string, T>>(table, key,
                                                [&](const toml::node& node, std::map<std::string, T>& out) {
                                                  // Each entry of the sub-table is decoded into out
                                                  // with decode. The tests expect a failure here to
                                                  // name the full key path, such as
                                                  // edge_kinds.uses.flow.
                                                  return tomlio::decode_map_with(node, out, decode);
                                                });
}

}  // namespace

error::Result<api::EdgeKinds> try_edge_kinds(const toml::table& table) {
  return view<api::EdgeKindSpec>(table, "edge_kinds", decode_edge_kind);
}
error::Result<api::NodeKinds> try_node_kinds(const toml::table& table) {
  return view<api::NodeKindSpec>(table, "node_kinds", decode_node_kind);
}
error::Result<api::AttributeSpecs> try_node_attributes(const toml::table& table) {
  return view<api::AttributeSpec>(table, "node_attributes", decode_attribute_spec);
}
error::Result<api::AttributeSpecs> try_edge_attributes(const toml::table& table) {
  return view<api::AttributeSpec>(table, "edge_attributes", decode_attribute_spec);
}
error::Result<api::AttributeGroups> try_attribute_groups(const toml::table& table) {
  return view<api::AttributeGroup>(table, "attribute_groups", decode_attribute_group);
}

// or_stop gives the decoded map or stops the program, so these readers suit callers that cannot
// return an error.
api::EdgeKinds edge_kinds(const toml::table& table) { return or_stop(try_edge_kinds(table)); }
api::NodeKinds node_kinds(const toml::table& table) { return or_stop(try_node_kinds(table)); }
api::AttributeSpecs node_attributes(const toml::table& table) { return or_stop(try_node_attributes(table)); }
api::AttributeSpecs edge_attributes(const toml::table& table) { return or_stop(try_edge_attributes(table)); }
api::AttributeGroups attribute_groups(const toml::table& table) {
  return or_stop(try_attribute_groups(table));
}

}  // namespace plugins::config
