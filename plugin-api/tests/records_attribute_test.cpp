// Attribute specifications, thresholds and groups as JSON.
#include <gtest/gtest.h>

#include "platform/json/tests/both_routes.hpp"
#include "plugin-api/record_codec.hpp"

namespace {

using api::AttributeGroup;
using api::AttributeSpec;
using api::Direction;
using api::Thresholds;
using api::ValueType;
using jsonio::Style;
using jsonio::testing::expect_read;
using jsonio::testing::expect_refused;

// Compact style writes one line with no spaces, and the expected texts list the keys in
// alphabetical order.
std::string compact_attribute(const auto& record) { return jsonio::to_text(record, Style::Compact); }

TEST(AttributeSpecJson, DefaultsAreLeftOut) {
  AttributeSpec s;
  s.value_type = ValueType::Float;
  // Only value_type is written while every other field keeps its default.
  EXPECT_EQ(compact_attribute(s), R"({"value_type":"float"})");
  EXPECT_EQ(expect_read<AttributeSpec>(R"({"value_type":"float"})"), s);
  // -0.0 compares equal to the 0.0 default, so it is left out too.
  s.omit_at = -0.0;
  EXPECT_EQ(compact_attribute(s), R"({"value_type":"float"})");
}

TEST(AttributeSpecJson, EveryFieldRoundTrips) {
  AttributeSpec s;
  s.value_type = ValueType::Int;
  s.label = "Lines";
  s.name = "Total lines";
  s.short_ = "L";
  s.description = "";
  s.remediation = "split";
  s.formula = "effort \xC3\xB7 18";
  s.calc = "effort / 18";
  s.direction = Direction::LowerBetter;
  s.abbreviate = false;
  s.group = "loc";
  // The whole number 5 and omit_at 1 are written back as 5.0 and 1.0, so these fields hold
  // floating values.
  s.thresholds = Thresholds{5, 10.5};
  s.omit_at = 1;
  const std::string text = compact_attribute(s);
  EXPECT_EQ(text,
            R"({"abbreviate":false,"calc":"effort / 18","description":"","direction":"lower_better",)"
            R"("formula":"effort ÷ 18","group":"loc","label":"Lines","name":"Total lines","omit_at":1.0,)"
            R"("remediation":"split","short":"L","thresholds":{"info":5.0,"warning":10.5},"value_type":"int"})");
  EXPECT_EQ(expect_read<AttributeSpec>(text), s);
  // the array form, in declaration order
  EXPECT_EQ(expect_read<AttributeSpec>(
                R"(["int","Lines","Total lines","L","","split","effort ÷ 18","effort / 18","lower_better",false,"loc",[5,10.5],1])"),
            s);
}

TEST(AttributeSpecJson, ReadDefaultsNullsAndExtras) {
  // null reads as unset for abbreviate and thresholds, and the unknown "color" key is ignored;
  // neutral and 0 are defaults, so the compact text comes back as value_type alone.
  const AttributeSpec a = expect_read<AttributeSpec>(
      R"({"value_type":"int","direction":"neutral","abbreviate":null,"thresholds":null,"omit_at":0,"color":"red"})");
  EXPECT_EQ(a.direction, Direction::Neutral);
  EXPECT_EQ(a.abbreviate, std::nullopt);
  EXPECT_EQ(a.thresholds, std::nullopt);
  EXPECT_EQ(compact_attribute(a), R"({"value_type":"int"})");
  // A one-element array is accepted and the remaining fields take their defaults, while the empty
  // array is refused below.
  EXPECT_EQ(expect_read<AttributeSpec>(R"(["int"])").value_type, ValueType::Int);
  // A direction may also be given as a map with a single key and a null value.
  EXPECT_EQ(expect_read<AttributeSpec>(R"({"value_type":"str","direction":{"higher_better":null}})").direction,
            Direction::HigherBetter);
  EXPECT_EQ(expect_read<AttributeSpec>(R"({"value_type":"str","thresholds":[5,10]})").thresholds,
            (Thresholds{5.0, 10.0}));
  EXPECT_EQ(expect_read<AttributeSpec>(R"({"value_type":"str","omit_at":-0.0})").omit_at, 0.0);
}

TEST(AttributeSpecJson, Refusals) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"label":"x","direction":"neutral"})", "missing field `value_type`"},
      {R"({"value_type":"string"})", "unknown variant `string`, expected one of `bool`, `int`, `float`, `str`"},
      {R"({"value_type":"int","direction":"up"})",
       "unknown variant `up`, expected one of `neutral`, `lower_better`, `higher_better`"},
      {R"({"value_type":"int","direction":{"higher_better":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"value_type":"int","thresholds":{"info":1}})", "missing field `warning`"},
      {R"({"value_type":"int","thresholds":{}})", "missing field `info`"},
      {R"({"value_type":"int","thresholds":{"warning":1}})", "missing field `info`"},
      {R"({"value_type":"int","thresholds":[5]})", "invalid length 1, expected struct Thresholds with 2 elements"},
      {R"({"value_type":"int","thresholds":"5"})", "invalid type: string \"5\", expected struct Thresholds"},
      {R"({"value_type":"int","omit_at":null})", "invalid type: unit value, expected f64"},
      {R"({"value_type":"int","omit_at":"1"})", "invalid type: string \"1\", expected f64"},
      {R"({"value_type":"int","abbreviate":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"value_type":"int","label":false})", "invalid type: boolean `false`, expected a string"},
      {"[]", "invalid length 0, expected struct AttributeSpec with 13 elements"},
      {"7", "invalid type: integer `7`, expected struct AttributeSpec"},
  };
  // Each text must be refused with exactly this message. Thresholds need both info and warning,
  // and omit_at refuses null although abbreviate and thresholds accept it.
  for (const auto& c : cases) expect_refused<AttributeSpec>(c.text, c.message);
  // In each call the number given matches the length of the over-long array: three threshold
  // entries, fourteen spec fields.
  jsonio::testing::expect_too_long<AttributeSpec>(R"({"value_type":"int","thresholds":[5,6,7]})", 3);
  jsonio::testing::expect_too_long<AttributeSpec>(
      R"(["int",null,null,null,null,null,null,null,"neutral",null,null,null,0,1])", 14);
}

// Both routes refuse the same bad direction with different messages: the value route names the
// wrong type, while the text route gives a position. Column 33 is the first character after
// "direction":, and for {} it points at 34, the closing brace.
TEST(AttributeSpecJson, EnumerationShapesDifferByRoute) {
  const struct {
    const char* direction;
    const char* value_route;
    const char* text_route;
  } cases[] = {
      {"null", "invalid type: unit value, expected string or map", "expected value at line 1 column 33"},
      {"{}", "invalid value: map, expected map with a single key", "expected value at line 1 column 34"},
      {"[]", "invalid type: sequence, expected string or map", "expected value at line 1 column 33"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"value_type":"int","direction":)") + c.direction + "}";
    auto r = jsonio::testing::decode_both<AttributeSpec>(text);
    ASSERT_FALSE(r.value.ok() || r.text.ok()) << text;
    EXPECT_EQ(r.value.error().message(), c.value_route);
    EXPECT_EQ(r.text.error().message(), c.text_route);
  }
}

// An empty object and an empty array both read as the default group, which is written as {}. The
// array form takes label and then description, while the object form writes them in alphabetical
// order, and a third element is too many.
TEST(AttributeGroupJson, EmptyFormsAndRefusals) {
  EXPECT_EQ(expect_read<AttributeGroup>("{}"), AttributeGroup{});
  EXPECT_EQ(expect_read<AttributeGroup>("[]"), AttributeGroup{});
  EXPECT_EQ(compact_attribute(AttributeGroup{}), "{}");
  const AttributeGroup g{"Lines of Code", "physical line counts"};
  EXPECT_EQ(compact_attribute(g), R"({"description":"physical line counts","label":"Lines of Code"})");
  EXPECT_EQ(expect_read<AttributeGroup>(R"(["Lines of Code","physical line counts"])"), g);
  jsonio::testing::expect_too_long<AttributeGroup>(R"(["a","b","c"])", 3);
  expect_refused<AttributeGroup>("true", "invalid type: boolean `true`, expected struct AttributeGroup");
}

}  // namespace
