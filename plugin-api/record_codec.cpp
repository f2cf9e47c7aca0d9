/*
 * Reads and writes the shared records as JSON. An attribute value is decoded by peeking at the
 * JSON kind first. An integer becomes an int64 when it fits and a double otherwise. Maps of such
 * values and lists of edges are built on the generic map and vector readers, and the ends and
 * kinds of a list's edges are interned through one SharedTexts pool per list. The node and edge
 * tables send every key that is not a fixed field to read_attribute, which defers a value of the
 * wrong kind instead of failing at once. Each record_table returns a function-local static table,
 * built on its first call, which the generic jsonio functions use to require, default and omit
 * fields.
 */
#include "plugin-api/record_codec.hpp"

#include <cmath>
#include <limits>

namespace jsonio {

// Peeking decides the kind before anything is consumed, so a null, array or object reaches the
// default case and fails with kNoAttrVariant.
bool Codec<api::AttrValue>::read(Input& in, api::AttrValue& out) {
  Kind kind;
  if (!in.peek(kind)) return false;
  switch (kind) {
    case Kind::Bool: {
      bool b;
      if (!in.read_bool(b)) return false;
      out = b;
      return true;
    }
    case Kind::Number: {
      Number n;
      if (!in.read_number(n)) return false;
      switch (n.type) {
        case Number::Type::Unsigned:
          // Values up to INT64_MAX stay integers. A larger one, such as 18446744073709551615,
          // becomes a double of about 1.8e19 and loses exactness, so only the signed 64-bit range
          // stays integral.
          if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            out = static_cast<std::int64_t>(n.u);
          else
            out = static_cast<double>(n.u);
          return true;
        case Number::Type::Negative:
          out = n.i;
          return true;
        case Number::Type::Float:
          out = n.d;
          return true;
      }
      // Reached only when n.type is none of the three named types; it returns false without
      // reporting a message through in.fail.
      return false;
    }
    case Kind::String: {
      std::string_view s;
      if (!in.read_string(s)) return false;
      out = std::string(s);
      return true;
    }
    default:
      return in.fail(api::kNoAttrVariant);
  }
}

// The index order follows the variant's alternatives: bool, int64 and double, with string last.
// The default case therefore takes every index past 2 as the string. A non-finite double goes
// straight to Emitter::floating; callers that must leave it out check has_json_form first.
void Codec<api::AttrValue>::write(Emitter& e, const api::AttrValue& v) {
  switch (v.index()) {
    case 0: e.boolean(std::get<bool>(v)); return;
    case 1: e.signed_integer(std::get<std::int64_t>(v)); return;
    case 2: e.floating(std::get<double>(v)); return;
    default: e.string(std::get<std::string>(v)); return;
  }
}

// Only a double can lack a JSON form: NaN and either infinity give false, and every other value,
// of any alternative, gives true.
bool Codec<api::AttrValue>::has_json_form(const api::AttrValue& v) {
  const double* d = std::get_if<double>(&v);
  return d == nullptr || std::isfinite(*d);
}

// A duplicate is detected through the bool that emplace returns. It is reported at the mark taken
// before its value was read, so the error points at the value of the repeated key rather than past
// it.
bool Codec<api::AttrMap>::read(Input& in, api::AttrMap& out) {
  return read_map_object(in, out, [&](std::string_view key) {
    const std::size_t at = in.mark();
    api::AttrValue v;
    if (!Codec<api::AttrValue>::read(in, v)) return false;
    if (!out.emplace(key, std::move(v)).second) return in.fail_at(at, duplicate_field(key));
    return true;
  });
}

// write_map_object is given the value type so that it can leave out values that have no JSON form.
void Codec<api::AttrMap>::write(Emitter& e, const api::AttrMap& m) { write_map_object<api::AttrValue>(e, m); }

// Only a JSON string is accepted, and any other kind fails with the expected-type message before
// anything is read. The constructor copies the characters of the view, so out does not depend on
// the input buffer.
bool Codec<api::SharedText>::read(Input& in, api::SharedText& out) {
  Kind kind;
  if (!in.peek(kind)) return false;
  if (kind != Kind::String) return in.invalid_type("a string");
  std::string_view s;
  if (!in.read_string(s)) return false;
  out = api::SharedText(s);
  return true;
}

// The pool lives for this one call, so equal texts share storage within one list, but two lists
// read separately do not. The callback gets an edge whose fields were already read, replaces each
// of them with the pool's copy, and ignores the index.
bool Codec<std::vector<api::Edge>>::read(Input& in, std::vector<api::Edge>& out) {
  api::SharedTexts pool;
  return read_vector(in, out, [&](api::Edge& edge, std::size_t) {
    edge.source = pool.get(edge.source);
    edge.target = pool.get(edge.target);
    edge.kind = pool.get(edge.kind);
    return true;
  });
}

void Codec<std::vector<api::Edge>>::write(Emitter& e, const std::vector<api::Edge>& v) { write_vector(e, v); }

}  // namespace jsonio

namespace api {
namespace {

using jsonio::field;
using jsonio::Presence;
using jsonio::When;

// A short name for the presence used by most optional fields below.
constexpr Presence kOpt = Presence::OptionalDefaulted;

// A named value of a node or an edge. Its value is looked at only after the
// record's required keys were found, so a value that fits no kind is
// remembered and reported then; a name given twice is refused at once.
bool read_attribute(jsonio::Input& in, AttrMap& attrs, std::string_view key) {
  // The mark is taken before the value, so that a duplicate name is reported at its value.
  const std::size_t at = in.mark();
  jsonio::Kind kind;
  if (!in.peek(kind)) return false;
  // Null, arrays and objects are skipped unparsed, and the error is only recorded, so reading goes
  // on to the end of the object.
  if (kind == jsonio::Kind::Null || kind == jsonio::Kind::Array || kind == jsonio::Kind::Object) {
    in.defer(kNoAttrVariant);
    return in.skip();
  }
  AttrValue v;
  if (!jsonio::Codec<AttrValue>::read(in, v)) return false;
  if (!attrs.emplace(key, std::move(v)).second) return in.fail_at(at, jsonio::duplicate_field(key));
  return true;
}

template <class R>
jsonio::Extras<R> attribute_extras() {
  // The hooks pass every key that is not a fixed field to read_attribute, and clear empties the
  // attributes. The writer emits the attributes together with the fixed fields.
  jsonio::Extras<R> x;
  x.read = [](jsonio::Input& in, R& r, std::string_view key) { return read_attribute(in, r.attributes, key); };
  x.clear = [](R& r) { r.attributes.clear(); };
  x.write = [](jsonio::Emitter& e, const R& r, const jsonio::RecordTable<R>& t) {
    jsonio::write_record_with_extras(e, r, t, r.attributes);
  };
  return x;
}

}  // namespace

const jsonio::RecordTable<Node>& record_table(std::type_identity<Node>) {
  // Fields given no presence (id, kind, name) must appear. The parent is optional and written only
  // when it is present.
  static const jsonio::RecordTable<Node> table("Node",
                                               {
                                                   field<&Node::id>("id"),
                                                   field<&Node::kind>("kind"),
                                                   field<&Node::name>("name"),
                                                   field<&Node::parent, When::Present>("parent", Presence::Optional),
                                               },
                                               false, attribute_extras<Node>());
  return table;
}

// Same shape as Node: source, target and kind are required, and line is optional and written only
// when it is set.
const jsonio::RecordTable<Edge>& record_table(std::type_identity<Edge>) {
  static const jsonio::RecordTable<Edge> table("Edge",
                                               {
                                                   field<&Edge::source>("source"),
                                                   field<&Edge::target>("target"),
                                                   field<&Edge::kind>("kind"),
                                                   field<&Edge::line, When::Present>("line", Presence::Optional),
                                               },
                                               false, attribute_extras<Edge>());
  return table;
}

// Both bounds carry no presence and so are required.
const jsonio::RecordTable<Thresholds>& record_table(std::type_identity<Thresholds>) {
  static const jsonio::RecordTable<Thresholds> table("Thresholds", {
                                                                       field<&Thresholds::info>("info"),
                                                                       field<&Thresholds::warning>("warning"),
                                                                   });
  return table;
}

const jsonio::RecordTable<AttributeGroup>& record_table(std::type_identity<AttributeGroup>) {
  static const jsonio::RecordTable<AttributeGroup> table(
      "AttributeGroup", {
                            field<&AttributeGroup::label, When::Present>("label", kOpt),
                            field<&AttributeGroup::description, When::Present>("description", kOpt),
                        });
  return table;
}

const jsonio::RecordTable<AttributeSpec>& record_table(std::type_identity<AttributeSpec>) {
  // value_type is the only required key. direction and omit_at read as their defaults when absent
  // and are written only when they differ from them, so a spec left at its defaults writes neither
  // key.
  static const jsonio::RecordTable<AttributeSpec> table(
      "AttributeSpec",
      {
          field<&AttributeSpec::value_type>("value_type"),
          field<&AttributeSpec::label, When::Present>("label", kOpt),
          field<&AttributeSpec::name, When::Present>("name", kOpt),
          field<&AttributeSpec::short_, When::Present>("short", kOpt),
          field<&AttributeSpec::description, When::Present>("description", kOpt),
          field<&AttributeSpec::remediation, When::Present>("remediation", kOpt),
          field<&AttributeSpec::formula, When::Present>("formula", kOpt),
          field<&AttributeSpec::calc, When::Present>("calc", kOpt),
          field<&AttributeSpec::direction, When::NotDefault>("direction", Presence::Defaulted),
          field<&AttributeSpec::abbreviate, When::Present>("abbreviate", kOpt),
          field<&AttributeSpec::group, When::Present>("group", kOpt),
          field<&AttributeSpec::thresholds, When::Present>("thresholds", kOpt),
          field<&AttributeSpec::omit_at, When::NotDefault>("omit_at", Presence::Defaulted),
      });
  return table;
}

const jsonio::RecordTable<NodeKindSpec>& record_table(std::type_identity<NodeKindSpec>) {
  // Every key is optional, so an empty object reads as a NodeKindSpec.
  static const jsonio::RecordTable<NodeKindSpec> table(
      "NodeKindSpec", {
                          field<&NodeKindSpec::label, When::Present>("label", kOpt),
                          field<&NodeKindSpec::plural, When::Present>("plural", kOpt),
                          field<&NodeKindSpec::fill, When::Present>("fill", kOpt),
                          field<&NodeKindSpec::stroke, When::Present>("stroke", kOpt),
                          field<&NodeKindSpec::external, When::Present>("external", kOpt),
                      });
  return table;
}

const jsonio::RecordTable<EdgeKindSpec>& record_table(std::type_identity<EdgeKindSpec>) {
  // flow is required, while label and description may be left out.
  static const jsonio::RecordTable<EdgeKindSpec> table(
      "EdgeKindSpec", {
                          field<&EdgeKindSpec::flow>("flow"),
                          field<&EdgeKindSpec::label, When::Present>("label", kOpt),
                          field<&EdgeKindSpec::description, When::Present>("description", kOpt),
                      });
  return table;
}

const jsonio::RecordTable<CycleKindSpec>& record_table(std::type_identity<CycleKindSpec>) {
  static const jsonio::RecordTable<CycleKindSpec> table(
      "CycleKindSpec", {
                           field<&CycleKindSpec::label, When::Present>("label", kOpt),
                           field<&CycleKindSpec::description, When::Present>("description", kOpt),
                           field<&CycleKindSpec::remediation, When::Present>("remediation", kOpt),
                       });
  return table;
}

const jsonio::RecordTable<Grouping>& record_table(std::type_identity<Grouping>) {
  static const jsonio::RecordTable<Grouping> table("Grouping",
                                                   {
                                                       field<&Grouping::key, When::Present>("key", kOpt),
                                                       field<&Grouping::function, When::Present>("function", kOpt),
                                                   });
  return table;
}

const jsonio::RecordTable<Principle>& record_table(std::type_identity<Principle>) {
  // doc_url is the only optional key, and the other five without a presence are required.
  // connections defaults when absent and is written only when it is non-empty, so an empty list
  // writes no key.
  static const jsonio::RecordTable<Principle> table(
      "Principle", {
                       field<&Principle::id>("id"),
                       field<&Principle::label>("label"),
                       field<&Principle::title>("title"),
                       field<&Principle::prompt>("prompt"),
                       field<&Principle::doc_url, When::Present>("doc_url", kOpt),
                       field<&Principle::sort_metric>("sort_metric"),
                       field<&Principle::connections, When::NotEmpty>("connections", Presence::Defaulted),
                   });
  return table;
}

const jsonio::RecordTable<PromptTemplate>& record_table(std::type_identity<PromptTemplate>) {
  // Every key is defaulted, so an empty object reads as an all-default template.
  static const jsonio::RecordTable<PromptTemplate> table(
      "PromptTemplate", {
                            field<&PromptTemplate::intro>("intro", Presence::Defaulted),
                            field<&PromptTemplate::doc_note>("doc_note", Presence::Defaulted),
                            field<&PromptTemplate::task>("task", Presence::Defaulted),
                            field<&PromptTemplate::focus>("focus", Presence::Defaulted),
                            field<&PromptTemplate::cycle_note>("cycle_note", Presence::Defaulted),
                        });
  return table;
}

std::span<const std::string_view> enum_names(std::type_identity<ValueType>) {
  static constexpr std::string_view kNames[] = {"bool", "int", "float", "str"};
  return kNames;
}

std::span<const std::string_view> enum_names(std::type_identity<Direction>) {
  static constexpr std::string_view kNames[] = {"neutral", "lower_better", "higher_better"};
  return kNames;
}

}  // namespace api
