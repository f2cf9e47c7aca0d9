// The graph-schema views, the [units] view and the id lookups.
#include <gtest/gtest.h>

#include <string>

#include "platform/toml/document.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/lookup.hpp"
#include "plugins/config/views.hpp"

namespace plugins::config {
namespace {

// On a parse error the test records a failure with the parser's message. It then goes on with an
// empty table, so the remaining checks still run.
toml::table parse_views(std::string_view text) {
  auto table = tomlio::parse(text);
  EXPECT_TRUE(table) << table.error().message();
  return table ? std::move(table).value() : toml::table{};
}

// Keys come out in the map's order. The views build std::map, so the lists the tests compare
// against are sorted.
template <class Map>
std::vector<std::string> keys(const Map& map) {
  std::vector<std::string> out;
  for (const auto& [key, value] : map) out.push_back(key);
  return out;
}

// An empty table has none of the schema tables. Each view therefore succeeds with an empty map,
// and each id lookup finds nothing.
TEST(Views, AbsentTablesGiveEmptyMaps) {
  const toml::table empty;
  EXPECT_TRUE(edge_kinds(empty).empty());
  EXPECT_TRUE(node_kinds(empty).empty());
  EXPECT_TRUE(node_attributes(empty).empty());
  EXPECT_TRUE(edge_attributes(empty).empty());
  EXPECT_TRUE(attribute_groups(empty).empty());
  EXPECT_TRUE(units(empty).empty());
  EXPECT_FALSE(edge_kind_id(empty, "uses"));
  EXPECT_FALSE(node_attribute_id(empty, "loc"));
}

// Records take defaults for every key the text leaves out. Keys the records do not know, such as
// colour and extra, are ignored rather than rejected.
TEST(Views, DefaultsOfTheRecords) {
  const toml::table table = parse_views(R"(
[edge_kinds.uses]
flow = true
[node_attributes.n]
value_type = "int"
omit_at = 1
colour = "ignored"
[node_attributes.full]
value_type = "float"
label = "L"
name = "N"
short = "S"
description = "D"
remediation = "R"
formula = "F"
calc = "C"
direction = "higher_better"
abbreviate = false
group = "G"
thresholds = { info = 1, warning = 2.5 }
[node_kinds.k]
fill = "#000000"
extra = { nested = [1, 2] }
[attribute_groups.g]
label = "Group"
[units]
method = "method"
)");
  const api::EdgeKindSpec uses = edge_kinds(table).at("uses");
  EXPECT_TRUE(uses.flow);
  EXPECT_FALSE(uses.label);
  EXPECT_FALSE(uses.description);

  // The attribute n gives only value_type and omit_at. Direction falls back to Neutral and
  // abbreviate to false, thresholds and label stay empty, and the integer 1 reads as the double
  // 1.0.
  const api::AttributeSpec n = node_attributes(table).at("n");
  EXPECT_EQ(n.value_type, api::ValueType::Int);
  EXPECT_EQ(n.direction, api::Direction::Neutral);
  EXPECT_EQ(n.omit_at, 1.0);
  EXPECT_FALSE(n.abbreviate);
  EXPECT_FALSE(n.thresholds);
  EXPECT_FALSE(n.label);

  // Every field is given here except omit_at, which stays 0.0. The inline table { info = 1,
  // warning = 2.5 } becomes Thresholds{1.0, 2.5}.
  const api::AttributeSpec full = node_attributes(table).at("full");
  EXPECT_EQ(full,
            (api::AttributeSpec{api::ValueType::Float, "L", "N", "S", "D", "R", "F", "C",
                                api::Direction::HigherBetter, false, "G", api::Thresholds{1.0, 2.5}, 0.0}));

  // Only fill is set on k, so the other four members stay empty.
  EXPECT_EQ(node_kinds(table).at("k"),
            (api::NodeKindSpec{std::nullopt, std::nullopt, "#000000", std::nullopt, std::nullopt}));
  EXPECT_EQ(attribute_groups(table).at("g").label, "Group");
  EXPECT_EQ(units(table), (std::map<std::string, std::string>{{"method", "method"}}));
}

// A wrongly shaped table fails with the table's message and the key path
// from the language table down.
TEST(Views, WronglyShapedTablesFailWithTheirPath) {
  // label is the first entry of the error chain, message is a part of the cause, and path is the
  // dotted key path the cause must name.
  struct Case {
    std::string_view text;
    std::string_view label;
    std::string_view message;  // a part of the decoder's message
    std::string_view path;
  };
  // Each case breaks one table, either in its own shape or in one field. The breaks are a scalar
  // where a map belongs, a record that is not a table, a required field left out (flow,
  // value_type, info), a value of the wrong type, or a variant name that differs only in case.
  const std::vector<Case> cases{
      {"edge_kinds = \"uses\"", "[edge_kinds] shape", "expected a map", "edge_kinds"},
      {"[edge_kinds]\nuses = 1", "[edge_kinds] shape", "expected struct EdgeKindSpec", "edge_kinds.uses"},
      {"[edge_kinds.uses]\nlabel = \"u\"", "[edge_kinds] shape", "missing field `flow`", "edge_kinds.uses"},
      {"[edge_kinds.uses]\nflow = \"true\"", "[edge_kinds] shape", "expected a boolean",
       "edge_kinds.uses.flow"},
      {"[node_attributes.a]\nlabel = \"A\"", "[node_attributes] shape", "missing field `value_type`",
       "node_attributes.a"},
      {"[node_attributes.a]\nvalue_type = \"string\"", "[node_attributes] shape", "unknown variant `string`",
       "node_attributes.a.value_type"},
      {"[node_attributes.a]\nvalue_type = \"int\"\ndirection = \"Lower_better\"", "[node_attributes] shape",
       "unknown variant `Lower_better`", "node_attributes.a.direction"},
      {"[node_attributes.a]\nvalue_type = \"int\"\nthresholds = { warning = 2 }", "[node_attributes] shape",
       "missing field `info`", "node_attributes.a.thresholds"},
      {"[edge_attributes.a]\nvalue_type = 3", "[edge_attributes] shape", "invalid type",
       "edge_attributes.a.value_type"},
      {"[node_kinds.k]\nexternal = \"yes\"", "[node_kinds] shape", "expected a boolean",
       "node_kinds.k.external"},
      {"attribute_groups = [1]", "[attribute_groups] shape", "expected a map", "attribute_groups"},
      {"[units]\nmethod = 1", "[units] shape", "invalid type", "units.method"},
  };
  // The views run in a fixed order and the first failure is kept. The other tables are absent from
  // each case's text, so they decode to empty maps and cannot fail first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const toml::table table = parse_views(c.text);
    error::Error err{""};
    if (auto r = try_edge_kinds(table); !r)
      err = r.error();
    else if (auto r = try_node_kinds(table); !r)
      err = r.error();
    else if (auto r = try_node_attributes(table); !r)
      err = r.error();
    else if (auto r = try_edge_attributes(table); !r)
      err = r.error();
    else if (auto r = try_attribute_groups(table); !r)
      err = r.error();
    else if (auto r = try_units(table); !r)
      err = r.error();
    else {
      // A text that every view accepts is a failed case. continue skips the error checks, which
      // would otherwise read an empty error.
      ADD_FAILURE() << "decoded";
      continue;
    }
    // The chain holds exactly two entries: the "[table] shape" label and the decoder's message.
    ASSERT_EQ(err.chain().size(), 2u);
    EXPECT_EQ(err.chain()[0], c.label);
    EXPECT_NE(err.cause().find(c.message), std::string::npos) << err.cause();
    // For example, with flow = "true" under [edge_kinds.uses], the cause must contain "in
    // `edge_kinds.uses.flow`".
    EXPECT_NE(err.cause().find("in `" + std::string(c.path) + "`"), std::string::npos) << err.cause();
  }
}

// The plain form has no error to return, so the same wrong shape ends the process with the table's
// label.
TEST(ViewsDeathTest, TheReadersOfPluginOperationsStopOnAWrongShape) {
  const toml::table table = parse_views("[edge_kinds]\nuses = 1");
  EXPECT_DEATH(edge_kinds(table), "\\[edge_kinds\\] shape");
}

// The id lookups only test whether the key is present and never decode its value. So uses = 1 is
// found even though it is no valid EdgeKindSpec.
TEST(IdLookups, LookOnlyAtTheKeys) {
  const toml::table table = parse_views("edge_kinds = { uses = 1 }\nnode_attributes = \"loc\"");
  EXPECT_EQ(edge_kind_id(table, "uses"), "uses");
  EXPECT_FALSE(edge_kind_id(table, "contains"));
  EXPECT_FALSE(node_attribute_id(table, "loc"));  // not a table
  const std::string id = "uses";
  EXPECT_EQ(edge_kind_id(table, id)->data(), id.data());  // the given id, not a copy
}

// The shipped layers fix these key sets, so any change to an embedded layer shows up here.
TEST(Views, ShippedSchemas) {
  using V = std::vector<std::string>;
  const toml::table& rust = builtin(Chain::Rust);
  const api::EdgeKinds rust_edges = edge_kinds(rust);
  EXPECT_EQ(keys(rust_edges), (V{"contains", "reexports", "super", "uses"}));
  // Of the four Rust edge kinds, only uses carries flow.
  for (const auto& [kind, spec] : rust_edges) EXPECT_EQ(spec.flow, kind == "uses") << kind;
  // The Rust and Go layers each give their own description of uses.
  EXPECT_NE(*rust_edges.at("uses").description, *edge_kinds(builtin(Chain::Go)).at("uses").description);
  EXPECT_EQ(keys(node_attributes(rust)),
            (V{"attrs", "crate", "derives", "external", "imports", "items", "loc", "macros", "path", "traits",
               "types", "unsafe", "version", "visibility"}));
  EXPECT_EQ(node_attributes(rust).at("unsafe").direction, api::Direction::LowerBetter);
  EXPECT_EQ(keys(edge_attributes(rust)), V{"visibility"});
  EXPECT_EQ(keys(attribute_groups(rust)), V{"rust"});
  EXPECT_EQ(keys(node_kinds(rust)), (V{"fn", "function", "method"}));
  // Rust maps the default unit to fn and method to method.
  EXPECT_EQ(units(rust), (std::map<std::string, std::string>{{"default", "fn"}, {"method", "method"}}));

  // JavaScript and TypeScript share the same node kinds and unit keys.
  for (Chain chain : {Chain::JavaScript, Chain::TypeScript}) {
    EXPECT_EQ(keys(node_kinds(builtin(chain))), (V{"arrow", "function", "generator", "method"}));
    EXPECT_EQ(keys(units(builtin(chain))), (V{"arrow", "default", "generator", "method"}));
  }
  EXPECT_EQ(keys(node_attributes(builtin(Chain::Markdown))),
            (V{"broken_links", "code_lines", "external", "headings", "links", "loc", "max_depth", "path",
               "visibility"}));
  EXPECT_EQ(*node_attributes(builtin(Chain::Markdown)).at("code_lines").description,
            "Lines inside fenced code blocks (```), i.e. how much embedded code the document carries.");
  // These five languages share one edge kind and four node attributes, and none of them has edge
  // attributes.
  for (Chain chain : {Chain::C, Chain::Cpp, Chain::CSharp, Chain::Go, Chain::Python}) {
    EXPECT_EQ(keys(edge_kinds(builtin(chain))), V{"uses"});
    EXPECT_EQ(keys(node_attributes(builtin(chain))), (V{"external", "loc", "path", "visibility"}));
    EXPECT_TRUE(edge_attributes(builtin(chain)).empty());
  }
  // Markdown has no [units] table, so the view is empty rather than an error.
  EXPECT_TRUE(units(builtin(Chain::Markdown)).empty());
}

}  // namespace
}  // namespace plugins::config
