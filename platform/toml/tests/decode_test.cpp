/*
 * Tests tomlio::decode, which fills a C++ struct from a parsed toml::table by the Record or Enum
 * that a toml_record or toml_enum overload for its type returns. The sample types declare plain,
 * required, defaulted and checked fields, aliases, an enumeration and a rest map. The tests check
 * both the decoded values and the exact error text, whose last line names the key path that
 * failed. parse() and failure() wrap tomlio::parse and decode for the cases. The last tests cover
 * the position in a parse error and a written table read back.
 */
#include "platform/toml/decode.hpp"

#include <gtest/gtest.h>

#include "platform/toml/document.hpp"

namespace sample {

// Read from the words `node` and `graph` only; `Graph` fails as an unknown variant.
enum class Scope { Node, Graph };

struct Inner {
  bool functions = false;
  std::optional<std::string> label;
};

// Unknown keys are rejected; `tests` also reads from `test-modules` and `test_modules`.
struct Outer {
  std::optional<std::string> version;
  Inner inner;
  std::vector<std::string> paths;
  std::map<std::string, Inner> named;
  bool tests = false;
};

// Unknown keys are skipped; `omit_at` is set to 0.5 by its default maker when the key is absent.
struct Loose {
  std::string formula;
  std::string message;
  Scope scope = Scope::Node;
  double omit_at = -1.0;
  std::int64_t count = 0;
  std::uint32_t budget = 0;
};

struct Bounded {
  double tier = 0.0;
  double floor = 0.0;
  std::optional<double> cap;
};

// `tables` takes every top-level key other than `enabled`, each value required to be a table.
struct Open {
  std::vector<std::string> enabled;
  std::map<std::string, toml::table> tables;
};

// The function-local static builds the Record on the first call, and later calls return the same
// one.
const tomlio::Record<Inner>& toml_record(tomlio::Tag<Inner>) {
  static const auto record = tomlio::Record<Inner>("Inner", tomlio::UnknownKeys::Reject)
                                 .field("functions", &Inner::functions)
                                 .field("label", &Inner::label);
  return record;
}

const tomlio::Record<Outer>& toml_record(tomlio::Tag<Outer>) {
  static const auto record = tomlio::Record<Outer>("Outer", tomlio::UnknownKeys::Reject)
                                 .field("version", &Outer::version)
                                 .field("inner", &Outer::inner)
                                 .field("paths", &Outer::paths)
                                 .field("named", &Outer::named)
                                 .field("tests", &Outer::tests)
                                 .aliases({"test-modules", "test_modules"});
  return record;
}

const tomlio::Enum<Scope>& toml_enum(tomlio::Tag<Scope>) {
  // accept_table_form also reads `{ graph = {} }` as Graph; `{ graph = 1 }` fails in `scope.graph`
  // as no unit variant.
  static const auto words = tomlio::Enum<Scope>({{"node", Scope::Node}, {"graph", Scope::Graph}}).accept_table_form();
  return words;
}

// Counts calls to omit_at's default maker: once when the key is absent, none when it is given.
int defaults_made = 0;

const tomlio::Record<Loose>& toml_record(tomlio::Tag<Loose>) {
  static const auto record = tomlio::Record<Loose>("Loose", tomlio::UnknownKeys::Skip)
                                 .required("formula", &Loose::formula)
                                 .required("message", &Loose::message)
                                 .field("scope", &Loose::scope)
                                 .defaulted("omit_at", &Loose::omit_at,
                                            [] {
                                              ++defaults_made;
                                              return 0.5;
                                            })
                                 .field("count", &Loose::count)
                                 .field("budget", &Loose::budget);
  return record;
}

const tomlio::Record<Bounded>& toml_record(tomlio::Tag<Bounded>) {
  // tomlio::finite refuses inf and NaN for the required, defaulted and optional field alike.
  static const auto record = tomlio::Record<Bounded>("Bounded", tomlio::UnknownKeys::Reject)
                                 .required_with("tier", &Bounded::tier, tomlio::finite)
                                 .defaulted_with("floor", &Bounded::floor, tomlio::finite, [] { return 0.25; })
                                 .field_with("cap", &Bounded::cap, tomlio::finite);
  return record;
}

const tomlio::Record<Open>& toml_record(tomlio::Tag<Open>) {
  static const auto record =
      tomlio::Record<Open>("Open", tomlio::UnknownKeys::Reject).field("enabled", &Open::enabled).rest(&Open::tables);
  return record;
}

}  // namespace sample

namespace {

toml::table parse(std::string_view text) {
  // A text that fails to parse records a test failure and decodes as an empty table, so the test
  // goes on.
  auto parsed = tomlio::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? std::move(parsed).value() : toml::table{};
}

template <class T>
std::string failure(std::string_view text) {
  auto decoded = tomlio::decode<T>(parse(text));
  // "(decoded)" matches no expected message, so EXPECT_EQ shows the mismatch.
  if (decoded.ok()) return "(decoded)";
  return decoded.error().message();
}

TEST(Decode, RecordFieldsDefaultsAndNesting) {
  auto outer = tomlio::decode<sample::Outer>(parse(R"(
version = "5.0"
paths = ["a", "b"]
[inner]
functions = true
[named.x]
label = "X"
[named.a]
)"));
  ASSERT_TRUE(outer.ok()) << outer.error().message();
  EXPECT_EQ(outer->version, "5.0");
  EXPECT_TRUE(outer->inner.functions);
  EXPECT_FALSE(outer->inner.label.has_value());
  EXPECT_EQ(outer->paths, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(outer->named.size(), 2u);
  // std::map sorts its keys, so `a` comes first though `x` is written first.
  EXPECT_EQ(outer->named.begin()->first, "a");
  EXPECT_EQ(outer->named.at("x").label, "X");
  EXPECT_FALSE(outer->tests);

  // No Outer field is required, so an empty table decodes.
  auto empty = tomlio::decode<sample::Outer>(toml::table{});
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->version.has_value());
  EXPECT_TRUE(empty->paths.empty());
}

TEST(Decode, OtherSpellingsOfOneField) {
  auto one = tomlio::decode<sample::Outer>(parse("test_modules = true"));
  ASSERT_TRUE(one.ok());
  EXPECT_TRUE(one->tests);
  // Two spellings of one field in one table fail as a duplicate of the field's own name.
  EXPECT_EQ(failure<sample::Outer>("tests = true\ntest-modules = false"), "duplicate field `tests`");
}

struct Case {
  const char* name;
  const char* text;
  const char* message;
};

class Failures : public testing::TestWithParam<Case> {};

TEST_P(Failures, MessageAndPath) {
  const Case& c = GetParam();
  EXPECT_EQ(failure<sample::Outer>(c.text), c.message);
}

// Each Case's name becomes its test's name. The expected unknown-field list gives the aliases of
// `tests` before `tests` itself, and a nested failure adds a line "in `path`".
INSTANTIATE_TEST_SUITE_P(
    Decode, Failures,
    testing::Values(
        Case{"unknown_top", "colour = 1",
             "unknown field `colour`, expected one of `version`, `inner`, `paths`, `named`, `test-modules`, "
             "`test_modules`, `tests`"},
        Case{"unknown_nested_two_keys", "[inner]\nfoo = 1",
             "unknown field `foo`, expected `functions` or `label`\nin `inner`"},
        Case{"unknown_in_map_entry", "[named.x]\nfoo = 1",
             "unknown field `foo`, expected `functions` or `label`\nin `named.x`"},
        Case{"record_not_table", "inner = \"x\"", "invalid type: string \"x\", expected struct Inner\nin `inner`"},
        Case{"bool_wrong", "[inner]\nfunctions = \"yes\"",
             "invalid type: string \"yes\", expected a boolean\nin `inner.functions`"},
        Case{"string_wrong_float", "version = 5.0", "invalid type: floating point `5.0`, expected a string\nin `version`"},
        Case{"string_wrong_int", "version = 5", "invalid type: integer `5`, expected a string\nin `version`"},
        Case{"list_wrong", "paths = \"a\"", "invalid type: string \"a\", expected a sequence\nin `paths`"},
        Case{"list_element_wrong", "paths = [\"a\", true]",
             "invalid type: boolean `true`, expected a string\nin `paths[1]`"},
        Case{"map_wrong", "named = [1]", "invalid type: sequence, expected a map\nin `named`"},
        Case{"table_for_bool", "[inner.functions]", "invalid type: map, expected a boolean\nin `inner.functions`"},
        // Keys and values of the document are shown with their control
        // characters escaped.
        Case{"unknown_key_escaped", "[inner]\n\"fo\u202Eo\\u001b\" = 1",
             "unknown field `fo\\u{202e}o\\x1b`, expected `functions` or `label`\nin `inner`"},
        Case{"path_escaped", "[named.\"x\u202E\\n\"]\nlabel = 1",
             "invalid type: integer `1`, expected a string\nin `named.x\\u{202e}\\n.label`"},
        Case{"value_escaped", "inner = \"x\u2028\\u0007\"",
             "invalid type: string \"x\\u{2028}\\u{7}\", expected struct Inner\nin `inner`"},
        // Entries are visited in key order: `inner` fails before `version`.
        Case{"first_in_key_order", "version = 7\n[inner]\nlabel = 1",
             "invalid type: integer `1`, expected a string\nin `inner.label`"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A failure at the root has no key path, so no "in" line.
TEST(Decode, TopLevelTypeHasNoPath) {
  toml::array array;
  EXPECT_EQ(tomlio::decode<sample::Outer>(array).error().message(), "invalid type: sequence, expected struct Outer");
}

TEST(Decode, RequiredFieldsInDeclaredOrderAndComputedDefaults) {
  // With both required keys absent, `formula`, the first declared, is the one reported.
  EXPECT_EQ(failure<sample::Loose>("other = 1"), "missing field `formula`");
  EXPECT_EQ(failure<sample::Loose>("formula = 'x'"), "missing field `message`");

  sample::defaults_made = 0;
  // `unknown` is skipped however deeply nested, and omit_at's default maker runs once.
  auto loose = tomlio::decode<sample::Loose>(parse("formula = 'a'\nmessage = 'b'\nunknown = { deep = [1, {x = 2}] }"));
  ASSERT_TRUE(loose.ok());
  EXPECT_EQ(loose->omit_at, 0.5);
  EXPECT_EQ(loose->scope, sample::Scope::Node);
  EXPECT_EQ(sample::defaults_made, 1);

  auto given = tomlio::decode<sample::Loose>(parse("formula = 'a'\nmessage = 'b'\nomit_at = 1"));
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(given->omit_at, 1.0);
  EXPECT_EQ(sample::defaults_made, 1);
}

TEST(Decode, ScalarsAndEnumerations) {
  struct Row {
    const char* text;
    const char* message;  // "" when the text decodes
  };
  // A float for an i64 is a type error. An integer outside u32 (4294967296 is 2^32, and -1) is a
  // value error.
  const Row rows[] = {
      {"scope = 'graph'", ""},
      {"scope = { graph = {} }", ""},
      {"scope = 'Graph'", "unknown variant `Graph`, expected `node` or `graph`\nin `scope`"},
      {"scope = 1", "invalid type: integer `1`, expected string only\nin `scope`"},
      {"scope = { graph = 1 }", "invalid type: integer `1`, expected unit variant\nin `scope.graph`"},
      {"omit_at = '5K'", "invalid type: string \"5K\", expected f64\nin `omit_at`"},
      {"omit_at = 2.5", ""},
      {"count = 1.5", "invalid type: floating point `1.5`, expected i64\nin `count`"},
      {"budget = 4294967295", ""},
      {"budget = 4294967296", "invalid value: integer `4294967296`, expected u32\nin `budget`"},
      {"budget = -1", "invalid value: integer `-1`, expected u32\nin `budget`"},
      {"budget = 1979-05-27", "invalid type: date-time `1979-05-27`, expected u32\nin `budget`"},
  };
  for (const Row& row : rows) {
    // The two required keys come first, so each row tests only its own key.
    const std::string text = std::string("formula = 'f'\nmessage = 'm'\n") + row.text;
    auto decoded = tomlio::decode<sample::Loose>(parse(text));
    if (*row.message == '\0') {
      EXPECT_TRUE(decoded.ok()) << row.text << ": " << decoded.error().message();
    } else {
      ASSERT_FALSE(decoded.ok()) << row.text;
      EXPECT_EQ(decoded.error().message(), row.message) << row.text;
    }
  }
}

TEST(Decode, FiniteNumbersRefuseInfinityAndNan) {
  auto plain = tomlio::decode<sample::Bounded>(parse("tier = 3"));
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  EXPECT_EQ(plain->tier, 3.0);
  EXPECT_EQ(plain->floor, 0.25);
  EXPECT_FALSE(plain->cap);

  // -1.5e300 is finite, so it is accepted; floor = 0 replaces its default of 0.25.
  auto given = tomlio::decode<sample::Bounded>(parse("tier = -1.5e300\nfloor = 0\ncap = 2.5"));
  ASSERT_TRUE(given.ok()) << given.error().message();
  EXPECT_EQ(given->tier, -1.5e300);
  EXPECT_EQ(given->floor, 0.0);
  EXPECT_EQ(given->cap, 2.5);

  struct Row {
    const char* text;
    const char* message;
  };
  // nan and -nan both show as `NaN`, +inf as `inf`; a quoted 'inf' is a string and so a type
  // error.
  const Row rows[] = {
      {"tier = inf", "invalid value: floating point `inf`, expected a finite number\nin `tier`"},
      {"tier = -inf", "invalid value: floating point `-inf`, expected a finite number\nin `tier`"},
      {"tier = nan", "invalid value: floating point `NaN`, expected a finite number\nin `tier`"},
      {"tier = 1\nfloor = +inf", "invalid value: floating point `inf`, expected a finite number\nin `floor`"},
      {"tier = 1\ncap = -nan", "invalid value: floating point `NaN`, expected a finite number\nin `cap`"},
      {"tier = 'inf'", "invalid type: string \"inf\", expected f64\nin `tier`"},
      {"floor = 1", "missing field `tier`"},
  };
  for (const Row& row : rows) EXPECT_EQ(failure<sample::Bounded>(row.text), row.message) << row.text;
}

TEST(Decode, DateTimeReadsAsItsTextWhereAStringIsWanted) {
  auto outer = tomlio::decode<sample::Outer>(parse("version = 1979-05-27T07:32:00Z"));
  ASSERT_TRUE(outer.ok());
  EXPECT_EQ(outer->version, "1979-05-27T07:32:00Z");
}

TEST(Decode, RestCollectsOtherKeysAfterTheFields) {
  // `base` and `md` go to `tables`, and `base` keeps its `rules` subtable.
  auto open = tomlio::decode<sample::Open>(parse("enabled = ['rust']\n[base.rules]\nx = 1\n[md]\n"));
  ASSERT_TRUE(open.ok());
  EXPECT_EQ(open->enabled, std::vector<std::string>{"rust"});
  ASSERT_EQ(open->tables.size(), 2u);
  EXPECT_TRUE(open->tables.at("base").contains("rules"));

  // A misspelt `enabled` is a table of that name and must be a table.
  EXPECT_EQ(failure<sample::Open>("enable = ['rust']"), "invalid type: sequence, expected a map\nin `enable`");
  // Set-aside entries are decoded after every field.
  EXPECT_EQ(failure<sample::Open>("a = 1\nenabled = 2"), "invalid type: integer `2`, expected a sequence\nin `enabled`");
}

TEST(Decode, DescribeAndQuote) {
  EXPECT_EQ(tomlio::quoted("a\"b\\c\nd\te\x1b"), "\"a\\\"b\\\\c\\nd\\te\\u{1b}\"");
  EXPECT_EQ(tomlio::quoted("héllo"), "\"héllo\"");
  EXPECT_EQ(tomlio::quoted("rlo\u202E nel\xC2\x85"), "\"rlo\\u{202e} nel\\u{85}\"");
  // 1e21 is written out in full, with a trailing ".0".
  EXPECT_EQ(tomlio::describe(toml::value<double>(1e21)), "floating point `1000000000000000000000.0`");
  EXPECT_EQ(tomlio::describe(toml::value<double>(-0.25)), "floating point `-0.25`");
  EXPECT_EQ(tomlio::describe(toml::value<bool>(false)), "boolean `false`");
  const std::string_view none[] = {"a"};
  EXPECT_EQ(tomlio::one_of(std::span(none, 1)), "`a`");
}

TEST(Document, ParseErrorNamesThePosition) {
  auto parsed = tomlio::parse("a = 1\nsloc = 5K\n");
  ASSERT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error().message().find("at line 2"), std::string::npos) << parsed.error().message();
}

TEST(Document, WriteReadsBack) {
  toml::table table = parse(R"(
z = 1
[a."c++"]
list = ["x", "y"]
[a.b]
text = "line\nnext"
)");
  const std::string text = tomlio::write(table);
  auto again = tomlio::parse(text);
  ASSERT_TRUE(again.ok()) << text;
  EXPECT_EQ(*again, table);
  // The written text puts [a.b] before [a."c++"], the reverse of their order in the input.
  EXPECT_LT(text.find("[a.b]"), text.find("[a.\"c++\"]")) << text;
}

}  // namespace
