// Compiling metric definitions: the whole-word test, dependency order,
// cycle and parse errors, and the two catalogue registries.
#include "graph/registry/registry.hpp"

#include <gtest/gtest.h>

#include "graph/registry/words.hpp"
#include "graph/registry/write.hpp"

namespace graph::registry {
namespace {

// Only formula, scope and value type are set; omit_at and every other field keep their defaults.
MetricDef scoped_def(std::string formula, Scope scope = Scope::Node) {
  MetricDef d;
  d.formula_cel = std::move(formula);
  d.scope = scope;
  d.value_type = "float";
  return d;
}

// Keys come in the list's own order, so a test can check the evaluation order the registry chose.
std::vector<std::string> keys_of(const ProgramList& list) {
  std::vector<std::string> keys;
  for (const auto& m : list) keys.push_back(m.key);
  return keys;
}

using Keys = std::vector<std::string>;

// Each case pairs a text and a word with whether references_key finds the word with a
// non-identifier byte, or the text's end, on both sides.
TEST(ReferencesKey, WholeWordsOnly) {
  struct Case {
    const char* text;
    const char* word;
    bool want;
  };
  // The string-literal case holds because the search reads raw text. "bigger || big" needs the
  // search to go on past a rejected first match.
  const Case cases[] = {
      {"sloc * pow(fan_in * fan_out, 2.0)", "sloc", true},
      {"sloc * pow(fan_in * fan_out, 2.0)", "fan_out", true},
      {"sloc * pow(fan_in * fan_out, 2.0)", "fan_out_external", false},
      {"fan_out_external + 1.0", "fan_out", false},
      {"fan_in2 + 1.0", "fan_in", false},
      {"171.0 - 5.2 * ln(volume) - 0.23 * cyclomatic - 16.2 * ln(span_sloc)", "sloc", false},
      {"agg('sloc', 'max', 'not_empty')", "sloc", true},  // inside a string literal
      {"node.big", "big", true},
      {"bigger || big", "big", true},  // the second occurrence counts
      {"aa", "a", false},
      {"é_x + xé", "x", true},  // every byte of a multi-byte character is a boundary
      {"x", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(references_key(c.text, c.word), c.want) << c.text << " / " << c.word;
}

// replace_word passes npos as its limit, so it never stops early; the bounded form is checked on
// byte counts below.
TEST(ReplaceWord, ReplacesWholeWordsLeftToRight) {
  EXPECT_EQ(replace_word("big && !bigger", "big", "(fan_in > 10)"), "(fan_in > 10) && !bigger");
  EXPECT_EQ(replace_word("big.x + big", "big", "b"), "b.x + b");
  EXPECT_EQ(replace_word("nothing here", "big", "b"), "nothing here");
  EXPECT_EQ(replace_word("abc", "", "x"), "abc");
  // Bounded: a result longer than the limit is not built.
  EXPECT_EQ(replace_word_within("a + a", "a", "bb", 7), "bb + bb");
  // "bb + bb" is 7 bytes, one more than this limit of 6, so no string is returned.
  EXPECT_EQ(replace_word_within("a + a", "a", "bb", 6), std::nullopt);
  // The 5-byte input already exceeds 4, so it is refused before any search, even though the word
  // never occurs.
  EXPECT_EQ(replace_word_within("a + b", "c", "", 4), std::nullopt);  // already longer
}

// Within a scope, metrics with no dependency come first in key order, then each wave of
// dependents, again by key.
TEST(MetricRegistry, OrdersByDependencyDepthThenKey) {
  struct Case {
    const char* name;
    MetricDefs defs;
    Keys node;
    Keys graph;
  };
  // In the first case a and z depend on nothing, so they lead in key order, and b, which reads a,
  // follows. A key mentioning itself, or a key of the other scope, adds no edge.
  const Case cases[] = {
      {"wave by wave",
       {{"a", scoped_def("1.0")}, {"b", scoped_def("a + 1.0")}, {"z", scoped_def("2.0")}},
       {"a", "z", "b"},
       {}},
      {"own key is no dependency", {{"sloc", scoped_def("sloc * 2.0")}}, {"sloc"}, {}},
      {"scopes do not depend on each other",
       {{"a", scoped_def("g + 1.0")}, {"g", scoped_def("a + 1.0", Scope::Graph)}},
       {"a"},
       {"g"}},
      {"graph scope alone", {{"g", scoped_def("agg('sloc', 'max', 'not_empty')", Scope::Graph)}}, {}, {"g"}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    auto reg = MetricRegistry::compile(c.defs);
    ASSERT_TRUE(reg) << c.name << ": " << reg.error().message();
    EXPECT_EQ(keys_of(reg->node_programs()), c.node) << c.name;
    EXPECT_EQ(keys_of(reg->graph_programs()), c.graph) << c.name;
  }
}

// try_compile returns a variant holding either the registry or a RegistryError. compile carries
// the same failure as an error value whose message is err.text().
TEST(MetricRegistry, Failures) {
  struct Case {
    const char* name;
    MetricDefs defs;
    RegistryError::Kind kind;
    Keys keys;
    std::string key;
    std::string text_prefix;
  };
  // A cycle error lists its members and their dependents in key order, joined by arrows in the
  // text. A parse error names one key, the earliest in evaluation order, so b, which a reads, is
  // reported before a. A node scope parse error wins over a graph scope cycle, while a cycle
  // within a scope wins over a parse error there.
  const Case cases[] = {
      {"mutual dependency",
       {{"x", scoped_def("y + 1.0")}, {"y", scoped_def("x * 2.0")}},
       RegistryError::Kind::Cycle,
       {"x", "y"},
       "",
       "metric formulas form a dependency cycle: x \u2192 y"},
      {"a dependent of the cycle is listed too",
       {{"a", scoped_def("1.0")}, {"w", scoped_def("x + a")}, {"x", scoped_def("y")}, {"y", scoped_def("x")}},
       RegistryError::Kind::Cycle,
       {"w", "x", "y"},
       "",
       "metric formulas form a dependency cycle: w \u2192 x \u2192 y"},
      {"graph scope cycle",
       {{"g", scoped_def("h", Scope::Graph)}, {"h", scoped_def("g", Scope::Graph)}},
       RegistryError::Kind::Cycle,
       {"g", "h"},
       "",
       "metric formulas form a dependency cycle: g \u2192 h"},
      {"parse error",
       {{"good", scoped_def("1.0")}, {"bad", scoped_def("sloc *")}},
       RegistryError::Kind::Parse,
       {},
       "bad",
       "metric `bad`: invalid CEL formula: "},
      {"first faulty formula in evaluation order",
       {{"a", scoped_def("b + (")}, {"b", scoped_def("(")}},
       RegistryError::Kind::Parse,
       {},
       "b",
       "metric `b`: invalid CEL formula: "},
      {"node scope parse error hides a graph scope cycle",
       {{"n", scoped_def("1 +")}, {"g", scoped_def("h", Scope::Graph)}, {"h", scoped_def("g", Scope::Graph)}},
       RegistryError::Kind::Parse,
       {},
       "n",
       "metric `n`: invalid CEL formula: "},
      {"a cycle is found before any parse error",
       {{"x", scoped_def("y +")}, {"y", scoped_def("x")}},
       RegistryError::Kind::Cycle,
       {"x", "y"},
       "",
       "metric formulas form a dependency cycle: x \u2192 y"},
  };
  for (const Case& c : cases) {
    auto compiled = MetricRegistry::try_compile(c.defs);
    ASSERT_TRUE(std::holds_alternative<RegistryError>(compiled)) << c.name;
    const auto& err = std::get<RegistryError>(compiled);
    EXPECT_EQ(err.kind, c.kind) << c.name;
    EXPECT_EQ(err.keys, c.keys) << c.name;
    EXPECT_EQ(err.key, c.key) << c.name;
    // Only the prefix is compared, because in a parse error the parser's own message follows it.
    EXPECT_EQ(err.text().substr(0, c.text_prefix.size()), c.text_prefix) << c.name;
    if (c.kind == RegistryError::Kind::Parse) {
      EXPECT_FALSE(err.message.empty()) << c.name;
    }
    // The error-value form carries the same text, for the caller's context.
    auto as_error = MetricRegistry::compile(c.defs);
    ASSERT_FALSE(as_error) << c.name;
    // context puts the caller's text and ": " before the message, as the expected string shows.
    EXPECT_EQ(std::move(as_error).context("compiling [metrics] formulas").error().message(),
              "compiling [metrics] formulas: " + err.text())
        << c.name;
  }
}

// diagnostic prints the kind and only the fields that kind uses, with inner quotes escaped.
TEST(RegistryError, DiagnosticNamesVariantAndFields) {
  RegistryError parse{RegistryError::Kind::Parse, "k", "unexpected \"end\"", {}};
  EXPECT_EQ(parse.diagnostic(), "Parse { key: \"k\", message: \"unexpected \\\"end\\\"\" }");
  RegistryError cycle{RegistryError::Kind::Cycle, "", "", {"x", "y"}};
  EXPECT_EQ(cycle.diagnostic(), "Cycle { keys: [\"x\", \"y\"] }");
}

// Fields whose formula mentions no coupling key become node programs of field_registry; hk, whose
// formula does, is the only program of graph_field_registry.
TEST(CatalogueRegistries, SplitAndOrderOfTheShippedFields) {
  EXPECT_EQ(keys_of(field_registry().registry.node_programs()),
            (Keys{"cyclomatic", "length", "vocabulary", "volume", "effort", "mi", "mi_sei", "bugs", "time"}));
  EXPECT_TRUE(field_registry().registry.graph_programs().empty());
  EXPECT_EQ(keys_of(graph_field_registry().registry.node_programs()), Keys{"hk"});
  EXPECT_EQ(field_registry().defs.at("cyclomatic").omit_at, 1.0);
  EXPECT_EQ(field_registry().defs.at("mi").omit_at, 0.0);
  // Built once: later calls return the same registry.
  EXPECT_EQ(&field_registry(), &field_registry());
}

// A field goes to exactly one selector, by whole-word mention of a coupling key, so fan_in2 in the
// plain formula does not make it coupled.
TEST(CatalogueRegistries, FieldSelectors) {
  builtin::FieldDef coupled;
  coupled.formula_cel = "fan_out_external * 2.0";
  builtin::FieldDef plain;
  plain.formula_cel = "sloc + fan_in2";
  plain.omit_at = 3.0;
  builtin::FieldDef no_formula;
  EXPECT_TRUE(coupled_field_metric("c", coupled));
  EXPECT_FALSE(uncoupled_field_metric("c", coupled));
  auto p = uncoupled_field_metric("p", plain);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->first, "p");
  EXPECT_EQ(p->second, field_metric_def("sloc + fan_in2", 3.0));
  EXPECT_FALSE(coupled_field_metric("p", plain));
  EXPECT_FALSE(coupled_field_metric("n", no_formula));
  EXPECT_FALSE(uncoupled_field_metric("n", no_formula));
}

}  // namespace
}  // namespace graph::registry
