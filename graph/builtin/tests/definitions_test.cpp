/*
 * Tests how MetricDef and CheckDef decode from TOML text and how a MetricDef turns into an
 * api::AttributeSpec. decode_text parses the text into a TOML table and decodes that table, so
 * each case takes the same path as a definition file that is loaded. The cases cover the required
 * fields, the defaults of the rest, the exact error messages with their `in` suffix, and how
 * scope, value type, thresholds and formulas map onto the spec.
 */
#include "graph/builtin/definitions.hpp"

#include <gtest/gtest.h>

#include "platform/toml/document.hpp"

namespace graph::builtin {
namespace {

// Records a text that does not parse as TOML as a test failure, naming the text.
template <class T>
error::Result<T> decode_text(std::string_view text) {
  auto table = tomlio::parse(text);
  EXPECT_TRUE(table.ok()) << text;
  return tomlio::decode<T>(*table);
}

// formula_cel is the only required field. The rest default to node scope, value type "float" and
// omit_at 0.0, and the optional texts and bounds stay unset.
TEST(MetricDef, OnlyTheFormulaGivesTheDefaults) {
  auto def = decode_text<MetricDef>("formula_cel = 'sloc * 2.0'");
  ASSERT_TRUE(def.ok()) << def.error().message();
  EXPECT_EQ(def->scope, Scope::Node);
  EXPECT_EQ(def->value_type, "float");
  EXPECT_EQ(def->omit_at, 0.0);
  EXPECT_FALSE(def->label || def->name || def->description || def->warning || def->info);
}

TEST(MetricDef, Failures) {
  struct Row {
    const char* text;
    const char* message;
  };
  // Scope variants are matched case-sensitively, so 'Graph' fails. warning must be a number.
  // MetricDef has no `category` key: its grouping key is `group`.
  const Row rows[] = {
      {"label = 'x'", "missing field `formula_cel`"},
      {"formula_cel = 'x'\nscope = 'Graph'", "unknown variant `Graph`, expected `node` or `graph`\nin `scope`"},
      {"formula_cel = 'x'\nscope = 2", "invalid type: integer `2`, expected string only\nin `scope`"},
      {"formula_cel = 'x'\nwarning = '5K'", "invalid type: string \"5K\", expected f64\nin `warning`"},
      {"formula_cel = 'x'\ncategory = 'loc'",
       "unknown field `category`, expected one of `formula_cel`, `scope`, `value_type`, `label`, `name`, `short`, "
       "`description`, `remediation`, `formula_pretty`, `formula_js`, `direction`, `group`, `omit_at`, `warning`, "
       "`info`"},
      {"formula_cel = 1", "invalid type: integer `1`, expected a string\nin `formula_cel`"},
  };
  for (const Row& row : rows) {
    auto def = decode_text<MetricDef>(row.text);
    ASSERT_FALSE(def.ok()) << row.text;
    EXPECT_EQ(def.error().message(), row.message);
  }
}

TEST(MetricDef, AttributeSpec) {
  // A scope written as the table `{ graph = {} }` decodes to Scope::Graph. A graph-scope metric
  // gets no calc. A single bound fills both thresholds, so warning 10 gives {10.0, 10.0}.
  auto graph_scope = decode_text<MetricDef>(
      "formula_cel = 'agg(\"x\")'\nscope = { graph = {} }\nvalue_type = 'string'\nwarning = 10\nomit_at = 1");
  ASSERT_TRUE(graph_scope.ok()) << graph_scope.error().message();
  EXPECT_EQ(graph_scope->scope, Scope::Graph);
  api::AttributeSpec spec = graph_scope->to_attribute_spec();
  EXPECT_EQ(spec.value_type, api::ValueType::Str);
  EXPECT_FALSE(spec.calc);
  EXPECT_EQ(spec.thresholds, (api::Thresholds{10.0, 10.0}));
  EXPECT_EQ(spec.omit_at, 1.0);

  // The "\n" in the description stays a newline in the spec. label sets neither name nor short_.
  auto node_scope = decode_text<MetricDef>(
      "formula_cel = 'a + b'\nvalue_type = 'number'\nlabel = 'L'\ndescription = \"one\\ntwo\"\ninfo = 3\nwarning = 9\n"
      "direction = 'higher_better'\ngroup = 'g'");
  ASSERT_TRUE(node_scope.ok());
  spec = node_scope->to_attribute_spec();
  EXPECT_EQ(spec.value_type, api::ValueType::Float);
  EXPECT_EQ(spec.calc, "a + b");
  EXPECT_EQ(spec.label, "L");
  EXPECT_FALSE(spec.name);
  EXPECT_FALSE(spec.short_);
  EXPECT_EQ(spec.description, "one\ntwo");
  // Written as info 3 and warning 9, the thresholds come out as {3.0, 9.0}.
  EXPECT_EQ(spec.thresholds, (api::Thresholds{3.0, 9.0}));
  EXPECT_EQ(spec.direction, api::Direction::HigherBetter);
  EXPECT_EQ(spec.group, "g");
  EXPECT_FALSE(spec.abbreviate);

  // When formula_js is present, calc takes it rather than formula_cel. info alone fills both
  // bounds, giving {4.0, 4.0}.
  auto with_js = decode_text<MetricDef>("formula_cel = 'a'\nformula_js = 'b'\ninfo = 4");
  ASSERT_TRUE(with_js.ok());
  EXPECT_EQ(with_js->to_attribute_spec().calc, "b");
  EXPECT_EQ(with_js->to_attribute_spec().thresholds, (api::Thresholds{4.0, 4.0}));
}

TEST(CheckDef, RequiredFieldsAndUnknownKeys) {
  // `when` and `message` are required. `title` is kept as written and `group` stays unset.
  auto check = decode_text<CheckDef>("when = 'sloc > 10.0'\nmessage = '{name} is big'\ntitle = 'T'");
  ASSERT_TRUE(check.ok());
  EXPECT_EQ(check->title, "T");
  EXPECT_FALSE(check->group);

  EXPECT_EQ(decode_text<CheckDef>("when = 'x'").error().message(), "missing field `message`");
  EXPECT_EQ(decode_text<CheckDef>("group = 'x'").error().message(), "missing field `when`");
  EXPECT_EQ(decode_text<CheckDef>("when = 'x'\nmessage = 'm'\nseverity = 'high'").error().message(),
            "unknown field `severity`, expected one of `when`, `message`, `group`, `why`, `fix`, `title`");
  // Not CEL: compiled (and refused) later, by the gate.
  EXPECT_TRUE(decode_text<CheckDef>("when = '((('\nmessage = 'm'").ok());
}

}  // namespace
}  // namespace graph::builtin
