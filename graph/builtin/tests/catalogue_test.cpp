/*
 * Tests that the built-in catalogue decodes from its embedded text, and that the attribute
 * specifications, groups and views derived from it carry the expected values. builtin_catalogue is
 * checked to hand out one shared instance. parse_builtin is checked to fill unset entry fields
 * from the field defaults, to accept unknown tables, and to report each failure with the dotted
 * path of the offending field. parse_builtin_defaults is checked for its required defaults table.
 * The Specs tests then cover builtin_node_attributes, builtin_coupling_attributes and the text
 * mappings value_type_of, direction_of, lines_to_br and br_to_lines.
 */
#include "graph/builtin/catalogue.hpp"

#include <gtest/gtest.h>

#include "graph/builtin/specs.hpp"
#include "plugin-api/attr_map.hpp"

namespace graph::builtin {
namespace {

// Collects the keys in the map's own iteration order. The expected lists below are sorted, so each
// comparison also checks that the map iterates in key order.
std::vector<std::string> keys_of(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

TEST(Catalogue, EmbeddedTextDecodesWithItsDefaults) {
  const Builtin& catalogue = builtin_catalogue();
  // Both calls give the same address, so the catalogue is decoded once and then shared rather than
  // rebuilt on each call.
  EXPECT_EQ(&catalogue, &builtin_catalogue());
  // These are what an entry that sets no value_type or omit_at takes, as the next test shows with
  // `ast.x`.
  EXPECT_EQ(field_defaults(), (FieldDefaults{"float", 0.0}));

  EXPECT_EQ(keys_of(catalogue.categories),
            (std::vector<std::string>{"complexity", "coupling", "halstead", "loc", "maintainability"}));
  // ASSERT rather than EXPECT, so that begin() and rbegin() below are never taken on an empty map.
  ASSERT_EQ(catalogue.ast.size(), 16u);
  EXPECT_EQ(catalogue.ast.begin()->first, "args");
  EXPECT_EQ(catalogue.ast.rbegin()->first, "tloc");
  for (const auto& [key, def] : catalogue.ast) {
    EXPECT_EQ(def.omit_at, 0.0) << key;
    EXPECT_EQ(def.value_type, "int") << key;
    EXPECT_FALSE(def.formula_cel) << key;
  }
  EXPECT_EQ(keys_of(catalogue.fields), (std::vector<std::string>{"bugs", "cyclomatic", "effort", "hk", "length", "mi",
                                                                 "mi_sei", "time", "vocabulary", "volume"}));
  // The default omit_at is 0.0, so 1.0 here shows that an entry's own value wins over the default.
  EXPECT_EQ(catalogue.fields.at("cyclomatic").omit_at, 1.0);
  EXPECT_EQ(catalogue.fields.at("hk").abbreviate, true);
  // abbreviate is optional: an entry that does not set it stays unset rather than becoming false.
  EXPECT_FALSE(catalogue.fields.at("bugs").abbreviate.has_value());
  EXPECT_FALSE(catalogue.fields.at("mi").short_.has_value());
  EXPECT_EQ(catalogue.fields.at("bugs").formula_cel, "eta2 > 0.0 ? pow(effort, 2.0 / 3.0) / 3000.0 : 0.0");
  EXPECT_EQ(keys_of(catalogue.coupling), (std::vector<std::string>{"cycle", "fan_in", "fan_out", "fan_out_external"}));
  EXPECT_EQ(keys_of(catalogue.cycles), (std::vector<std::string>{"chain", "mutual"}));
  EXPECT_EQ(catalogue.cycles.at("mutual").remediation, "Run `vorlix docs {lang} ADP` and follow its instructions.");

  const ReportView& report = catalogue.report;
  EXPECT_EQ(report.columns.size(), 20u);
  EXPECT_EQ(report.columns.front(), "kind");
  EXPECT_EQ(report.columns.back(), "tloc");
  EXPECT_EQ(report.default_sort, (std::vector<std::string>{"-cycle", "-hk", "-sloc"}));
  EXPECT_EQ(report.card, (std::vector<std::string>{"hk", "sloc"}));
  EXPECT_EQ(report.size, (std::vector<std::string>{"sloc", "hk"}));
  EXPECT_EQ(report.filter, std::vector<std::string>{"cycle"});
  // stats holds 21 keys, while builtin_mean_stat_keys below gives 17 of them, so the mean keys are
  // a selection from this table.
  EXPECT_EQ(report.stats.size(), 21u);
  EXPECT_EQ(report.stats.begin()->first, "blank");
  EXPECT_EQ(report.stats.rbegin()->first, "volume");
}

TEST(Catalogue, EntriesTakeDefaultsAndKeepWhatTheySet) {
  // Each entry sets only some fields. `x` sets neither value_type nor omit_at, `y` sets both, `c`
  // sets a key the category does not keep, `k` is empty, and `[extra]` is a table the catalogue
  // does not know, which is still accepted.
  auto parsed = parse_builtin(R"(
[ast.x]
label = "X"
[fields.y]
value_type = "int"
omit_at = 1
[categories.c]
colour = "ignored"
[cycles.k]
[extra]
anything = 1
)");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  // `x` sets neither field, so it takes the defaults: "float" and 0.0.
  EXPECT_EQ(parsed->ast.at("x").value_type, "float");
  EXPECT_EQ(parsed->ast.at("x").omit_at, 0.0);
  EXPECT_EQ(parsed->fields.at("y").value_type, "int");
  EXPECT_EQ(parsed->fields.at("y").omit_at, 1.0);
  EXPECT_FALSE(parsed->categories.at("c").label);
  EXPECT_FALSE(parsed->cycles.at("k").label);
  // With no `[report]` table, the view is left empty rather than being filled from the embedded
  // catalogue.
  EXPECT_TRUE(parsed->report.columns.empty());
  EXPECT_TRUE(parsed->report.stats.empty());
}

TEST(Catalogue, Failures) {
  struct Row {
    const char* text;
    const char* message;
  };
  // Each row pairs a text with its exact message. A failure inside a table ends with "\nin `path`"
  // giving the dotted path, such as `fields.x.abbreviate`. A missing top-level field, as in the
  // next test, has no suffix.
  const Row rows[] = {
      {"[ast.x]\nthresholds = 1",
       "unknown field `thresholds`, expected one of `value_type`, `label`, `name`, `short`, `description`, "
       "`remediation`, `formula_cel`, `formula_pretty`, `formula_js`, `direction`, `category`, `abbreviate`, "
       "`omit_at`\nin `ast.x`"},
      {"[report]\nrows = []",
       "unknown field `rows`, expected one of `columns`, `default_sort`, `card`, `size`, `filter`, `stats`\n"
       "in `report`"},
      {"[fields.x]\nabbreviate = \"yes\"", "invalid type: string \"yes\", expected a boolean\nin `fields.x.abbreviate`"},
      {"ast = 1", "invalid type: integer `1`, expected a map\nin `ast`"},
      {"[coupling]\nx = \"y\"", "invalid type: string \"y\", expected struct FieldDef\nin `coupling.x`"},
  };
  for (const Row& row : rows) {
    auto parsed = parse_builtin(row.text);
    ASSERT_FALSE(parsed.ok()) << row.text;
    EXPECT_EQ(parsed.error().message(), row.message);
  }
  // An unterminated table header fails while the TOML is parsed, before decoding, so only the
  // failure itself is checked.
  EXPECT_FALSE(parse_builtin("[ast\n").ok());
}

TEST(Catalogue, DefaultsTableIsRequiredWhole) {
  EXPECT_EQ(parse_builtin_defaults("[ast.x]\n").error().message(), "missing field `defaults`");
  EXPECT_EQ(parse_builtin_defaults("[defaults]\nvalue_type = 'float'\n").error().message(),
            "missing field `omit_at`\nin `defaults`");
  // The defaults table must hold both fields, but an extra key such as `other` is accepted. The
  // integer 2 is read as omit_at 2.0.
  auto wrap = parse_builtin_defaults("[defaults]\nvalue_type = 'int'\nomit_at = 2\nother = true\n");
  ASSERT_TRUE(wrap.ok());
  EXPECT_EQ(wrap->defaults, (FieldDefaults{"int", 2.0}));
}

TEST(Specs, CyclomaticFromTheCatalogue) {
  auto [specs, groups] = builtin_node_attributes();
  const api::AttributeSpec& spec = specs.at("cyclomatic");
  EXPECT_EQ(spec.value_type, api::ValueType::Int);
  EXPECT_EQ(spec.label, "Cyclomatic");
  EXPECT_EQ(spec.name, "Cyclomatic complexity");
  EXPECT_EQ(spec.short_, "Cyclomatic");
  // formula and calc carry the same text for this entry.
  EXPECT_EQ(spec.formula, "spaces + branches");
  EXPECT_EQ(spec.calc, "spaces + branches");
  EXPECT_EQ(spec.direction, api::Direction::LowerBetter);
  EXPECT_EQ(spec.group, "complexity");
  EXPECT_EQ(spec.omit_at, 1.0);
  EXPECT_FALSE(spec.thresholds);
  ASSERT_TRUE(spec.description);
  // lines_to_br turns each line end into "<br>", so the description holds no newline. Three breaks
  // mean its source text had three line ends.
  EXPECT_EQ(spec.description->find('\n'), std::string::npos);
  int breaks = 0;
  for (size_t at = spec.description->find("<br>"); at != std::string::npos; at = spec.description->find("<br>", at + 1)) {
    ++breaks;
  }
  EXPECT_EQ(breaks, 3);
  const std::string cognitive = specs.at("cognitive").description.value_or("");
  EXPECT_EQ(cognitive.find('\n'), std::string::npos);
  EXPECT_NE(cognitive.find("<br>"), std::string::npos);

  // 26 specs are the 16 ast entries plus the 10 fields entries, and 5 groups are the 5 categories.
  EXPECT_EQ(specs.size(), 26u);
  EXPECT_EQ(groups.size(), 5u);
  // Only `hk` sets abbreviate, so it is the only spec where the value is present.
  for (const auto& [key, each] : specs) EXPECT_EQ(each.abbreviate.has_value(), key == "hk") << key;
  EXPECT_EQ(specs.at("hk").abbreviate, true);
  EXPECT_EQ(specs.at("sloc").short_, "SLOC");
  EXPECT_EQ(specs.at("sloc").direction, api::Direction::Neutral);
}

TEST(Specs, CouplingCyclesAndViews) {
  // Built from the catalogue's coupling table alone, so only the "coupling" group is returned.
  auto [coupling, groups] = builtin_coupling_attributes();
  EXPECT_EQ(coupling.size(), 4u);
  EXPECT_EQ(coupling.at("cycle").value_type, api::ValueType::Str);
  for (const char* key : {"fan_in", "fan_out", "fan_out_external"}) {
    EXPECT_EQ(coupling.at(key).value_type, api::ValueType::Int) << key;
    EXPECT_EQ(coupling.at(key).direction, api::Direction::Neutral) << key;
  }
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.at("coupling").label, "Coupling");

  EXPECT_EQ(builtin_cycle_kinds().at("chain").label, "Chain");
  EXPECT_EQ(builtin_report_view().default_sort.front(), "-cycle");
  EXPECT_EQ(builtin_mean_stat_keys(),
            (std::vector<std::string>{"blank", "bugs", "cloc", "cognitive", "cyclomatic", "effort", "fan_in", "fan_out",
                                      "hk", "length", "mi", "mi_sei", "sloc", "time", "tloc", "vocabulary", "volume"}));
}

TEST(Specs, TextMappings) {
  struct Row {
    const char* text;
    api::ValueType type;
  };
  // The match is exact and case-sensitive. "str" and "string" both give Str, and "float" and
  // "number" both give Float. "Int" matches nothing and falls back to Float.
  for (const Row& row : {Row{"int", api::ValueType::Int}, Row{"str", api::ValueType::Str},
                         Row{"string", api::ValueType::Str}, Row{"bool", api::ValueType::Bool},
                         Row{"float", api::ValueType::Float}, Row{"number", api::ValueType::Float},
                         Row{"Int", api::ValueType::Float}}) {
    EXPECT_EQ(value_type_of(row.text), row.type) << row.text;
  }
  EXPECT_EQ(direction_of("higher_better"), api::Direction::HigherBetter);
  // An unrecognised text, here differing from "lower_better" only in case, gives Neutral, and so
  // does an absent direction.
  EXPECT_EQ(direction_of("Lower_better"), api::Direction::Neutral);
  EXPECT_EQ(direction_of(std::nullopt), api::Direction::Neutral);
  // Only "\n" is replaced, so the "\r" of a "\r\n" pair stays in place before the "<br>".
  EXPECT_EQ(lines_to_br("a\r\nb\n"), "a\r<br>b<br>");
  EXPECT_EQ(br_to_lines("a\r<br>b<br>"), "a\r\nb\n");
  // Only the exact lowercase "<br>" turns back into "\n". "<br/>", "<BR>" and a trailing "<br"
  // without its ">" are left as they are.
  EXPECT_EQ(br_to_lines("<br><br/><BR>x<br"), "\n<br/><BR>x<br");

  // A spec made from a bare FieldDef leaves name and short_ unset rather than filling them from
  // another field.
  FieldDef bare;
  bare.value_type = "float";
  const api::AttributeSpec spec = bare.to_attribute_spec();
  EXPECT_FALSE(spec.name);
  EXPECT_FALSE(spec.short_);
}

}  // namespace
// Every name the catalogue writes on nodes is one the attribute map stores
// compactly: a name missing from its table would put every measured node in
// the larger layout, unnoticed.
TEST(BuiltinCatalogue, EveryWrittenNameIsStoredCompactly) {
  const graph::builtin::Builtin& b = graph::builtin::builtin_catalogue();
  for (const auto* table : {&b.ast, &b.fields, &b.coupling}) {
    for (const auto& [key, field] : *table) EXPECT_TRUE(api::AttrKey(key).known()) << key;
  }
  // These names are written on nodes by code outside the three tables, so they are checked one by
  // one.
  for (const char* key : {"loc", "span_sloc", "cycle", "fan_in"}) EXPECT_TRUE(api::AttrKey(key).known()) << key;
  // A name outside the table is not known, which shows that known() does not accept every name.
  EXPECT_FALSE(api::AttrKey("a name of a project's own").known());
}

}  // namespace graph::builtin
