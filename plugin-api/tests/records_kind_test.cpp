// Node, edge and cycle kinds, groupings and the default kind maps as JSON.
#include <gtest/gtest.h>

#include "platform/json/tests/both_routes.hpp"
#include "plugin-api/record_codec.hpp"

namespace {

using api::CycleKindSpec;
using api::EdgeKindSpec;
using api::Grouping;
using api::NodeKindSpec;
using jsonio::Style;
using jsonio::testing::expect_read;
using jsonio::testing::expect_refused;

// Writes a record in the compact style, so each expectation is one line of JSON.
std::string compact_kinds(const auto& record) { return jsonio::to_text(record, Style::Compact); }

TEST(DefaultKinds, NodeAndCycleKinds) {
  // Keys are sorted and absent fields are left out: "file" has no "external" key at all, while
  // "external" writes true.
  EXPECT_EQ(compact_kinds(api::default_node_kinds()),
            R"({"external":{"external":true,"fill":"#f6e2c0","label":"Library","plural":"Libraries","stroke":"#b3801f"},)"
            R"("file":{"fill":"#dbe9f4","label":"File","plural":"Files","stroke":"#4d6f9c"}})");
  // Both cycle kinds have every field absent, so each is written as an empty object.
  EXPECT_EQ(compact_kinds(api::default_cycle_kinds()), R"({"chain":{},"mutual":{}})");
}

// Every NodeKindSpec and CycleKindSpec field is optional. An explicit null counts as absent, and
// an empty array gives the default.
TEST(KindJson, AllAbsentIsTheEmptyObject) {
  EXPECT_EQ(compact_kinds(NodeKindSpec{}), "{}");
  EXPECT_EQ(compact_kinds(CycleKindSpec{}), "{}");
  EXPECT_EQ(expect_read<NodeKindSpec>("{}"), NodeKindSpec{});
  EXPECT_EQ(expect_read<NodeKindSpec>(R"({"label":null})"), NodeKindSpec{});
  EXPECT_EQ(expect_read<NodeKindSpec>("[]"), NodeKindSpec{});
  EXPECT_EQ(expect_read<CycleKindSpec>("{}"), CycleKindSpec{});
  // By position, label comes first and external last.
  NodeKindSpec lib{"Library", std::nullopt, std::nullopt, std::nullopt, false};
  // A false external is still written; only absent fields are left out.
  EXPECT_EQ(compact_kinds(lib), R"({"external":false,"label":"Library"})");
  // The array form gives the same fields by position.
  EXPECT_EQ(expect_read<NodeKindSpec>(R"(["Library",null,null,null,false])"), lib);
  const CycleKindSpec mutual{"Mutual", "two files", "merge"};
  EXPECT_EQ(expect_read<CycleKindSpec>(compact_kinds(mutual)), mutual);
}

TEST(KindJson, EdgeKindNeedsFlow) {
  // An unknown key such as "other" is ignored on reading and is not written back, unlike a Node,
  // which keeps unknown keys.
  const EdgeKindSpec plain = expect_read<EdgeKindSpec>(R"({"flow":false,"other":[1]})");
  EXPECT_EQ(plain, (EdgeKindSpec{false, std::nullopt, std::nullopt}));
  EXPECT_EQ(compact_kinds(plain), R"({"flow":false})");
  // A short array fills fields from the front; the fields it does not reach default.
  EXPECT_EQ(expect_read<EdgeKindSpec>(R"([true,"uses"])"), (EdgeKindSpec{true, "uses", std::nullopt}));
  expect_refused<EdgeKindSpec>(R"({"label":"uses"})", "missing field `flow`");
  expect_refused<EdgeKindSpec>(R"({"flow":null})", "invalid type: unit value, expected a boolean");
  // An empty array lacks the required flow, so it is refused with the expected length of 3.
  expect_refused<EdgeKindSpec>("[]", "invalid length 0, expected struct EdgeKindSpec with 3 elements");
  // Four elements are one more than the three fields.
  jsonio::testing::expect_too_long<EdgeKindSpec>(R"([true,"a","b","c"])", 4);
  expect_refused<EdgeKindSpec>(R"("uses")", "invalid type: string \"uses\", expected struct EdgeKindSpec");
}

TEST(KindJson, Refusals) {
  // Each field must have its own type when present.
  expect_refused<NodeKindSpec>(R"({"external":"yes"})", "invalid type: string \"yes\", expected a boolean");
  expect_refused<NodeKindSpec>(R"({"fill":1})", "invalid type: integer `1`, expected a string");
  // Six elements are one more than the five fields.
  jsonio::testing::expect_too_long<NodeKindSpec>(R"([null,null,null,null,null,null])", 6);
  expect_refused<CycleKindSpec>("5", "invalid type: integer `5`, expected struct CycleKindSpec");
  // a member of a kind map that fails fails the whole map
  expect_refused<api::NodeKinds>(R"({"file":{},"lib":{"external":3}})",
                                 "invalid type: integer `3`, expected a boolean");
}

// A Grouping reads from an object or from an array by position, but never from a bare string.
TEST(GroupingJson, ObjectArrayAndNoPlainString) {
  const Grouping crate{"crate", std::nullopt};
  EXPECT_EQ(expect_read<Grouping>(R"({"key":"crate"})"), crate);
  EXPECT_EQ(compact_kinds(crate), R"({"key":"crate"})");
  EXPECT_EQ(expect_read<Grouping>(R"(["crate"])"), crate);
  EXPECT_EQ(expect_read<Grouping>(R"(["crate","first"])"), (Grouping{"crate", "first"}));
  expect_refused<Grouping>(R"("crate")", "invalid type: string \"crate\", expected struct Grouping");
}

TEST(KindJson, RepeatedKeyOnTheTextRoute) {
  auto r = jsonio::from_text<EdgeKindSpec>(R"({"flow":true,"label":"a","label":"b"})");
  ASSERT_FALSE(r.ok());
  // Column 26 is where the second "label" key begins.
  EXPECT_EQ(r.error().message(), "duplicate field `label` at line 1 column 26");
}

}  // namespace
