// The JSON form of the shared records: graph nodes and edges with their
// named values, attribute and kind specifications, principles and prompt
// templates. Each record is described once by its table of fields; the
// generic functions of platform/json then read and write it:
//
//   jsonio::to_value(node)                  the record as a generic value
//   jsonio::to_text(spec, Style::Pretty)    the record as text
//   jsonio::from_value<api::Node>(value)    decoding on the value route
//   jsonio::from_text<api::Node>(text)      decoding on the text route
//
// and so do lists and maps of them (std::vector, std::map). Written objects
// list their keys in byte order and leave out absent optional fields.
#pragma once

#include <span>
#include <string_view>
#include <type_traits>

#include "platform/json/codec.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"
#include "plugin-api/node.hpp"
#include "plugin-api/principle.hpp"

namespace api {

// A node or an edge is an object only (no array form). Its fixed keys fill
// the fields; every other key is a named value, read only after the object
// has ended and the required keys were found. A named value that shares
// its name with one of the record's fixed keys is not written: the fixed
// field owns the key, so a written graph always reads back as itself.
const jsonio::RecordTable<Node>& record_table(std::type_identity<Node>);
const jsonio::RecordTable<Edge>& record_table(std::type_identity<Edge>);

const jsonio::RecordTable<Thresholds>& record_table(std::type_identity<Thresholds>);
const jsonio::RecordTable<AttributeGroup>& record_table(std::type_identity<AttributeGroup>);
const jsonio::RecordTable<AttributeSpec>& record_table(std::type_identity<AttributeSpec>);
const jsonio::RecordTable<NodeKindSpec>& record_table(std::type_identity<NodeKindSpec>);
const jsonio::RecordTable<EdgeKindSpec>& record_table(std::type_identity<EdgeKindSpec>);
const jsonio::RecordTable<CycleKindSpec>& record_table(std::type_identity<CycleKindSpec>);
const jsonio::RecordTable<Grouping>& record_table(std::type_identity<Grouping>);
const jsonio::RecordTable<Principle>& record_table(std::type_identity<Principle>);
const jsonio::RecordTable<PromptTemplate>& record_table(std::type_identity<PromptTemplate>);

std::span<const std::string_view> enum_names(std::type_identity<ValueType>);
std::span<const std::string_view> enum_names(std::type_identity<Direction>);

// The message of a value that fits none of the four kinds of AttrValue.
inline constexpr std::string_view kNoAttrVariant = "data did not match any variant of untagged enum AttrValue";

}  // namespace api

namespace jsonio {

// An attribute value: a boolean, an integer in the signed 64-bit range, any
// other number as a double (larger integers, fractions, exponents, -0), or
// a text. Null, arrays and objects fit none.
//
// A double that is not finite has no JSON form: on its own it is written as
// null, but as a named value of a node or an edge, or an entry of a level's
// statistics, it is left out, since a null there would make the written
// snapshot unreadable.
template <>
struct Codec<api::AttrValue> {
  static bool read(Input& in, api::AttrValue& out);
  static void write(Emitter& e, const api::AttrValue& v);
  static bool has_json_form(const api::AttrValue& v);
};

// A shared text reads and writes as a JSON string.
template <>
struct Codec<api::SharedText> {
  static bool read(Input& in, api::SharedText& out);
  static void write(Emitter& e, const api::SharedText& s) { e.string(s.view()); }
};

// A list of edges: as any list, with the ends and kinds of its edges drawn
// from one pool, so that the edges read back from a snapshot share their
// texts as the edges of the analysis did.
template <>
struct Codec<std::vector<api::Edge>> {
  static bool read(Input& in, std::vector<api::Edge>& out);
  static void write(Emitter& e, const std::vector<api::Edge>& v);
};

// Named values by name (a level's statistics): a JSON object; a key given
// twice is refused; a value without a JSON form is left out.
template <>
struct Codec<api::AttrMap> {
  static bool read(Input& in, api::AttrMap& out);
  static void write(Emitter& e, const api::AttrMap& m);
};

}  // namespace jsonio
