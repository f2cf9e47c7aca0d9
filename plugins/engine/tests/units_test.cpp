// Function units nested deeply and in every mix, through a test dialect whose
// arrows are units too: one walk must give each unit the counts of its
// measurement alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/engine/builder.hpp"
#include "plugins/engine/tests/test_dialect.hpp"
#include "plugins/engine/tests/units_alone.hpp"
#include "plugins/engine/walks.hpp"

namespace plugins::engine {
namespace {

// The test dialect with arrow functions as units, and function declarations
// that set the nesting and the closure depth back to 0 and count one level
// deeper, so that the walk meets every kind of step.
struct ArrowDialect : testing::TestDialect {
  bool is_unit(TSSymbol kind) const { return function_declaration.matches(kind) || arrow_function.matches(kind); }
  CogNesting cog_step(const Path& path, CogNesting in, CogTally& tally) const {
    if (function_declaration.matches(path.symbol())) return CogNesting{0, in.depth + 1, 0};
    return TestDialect::cog_step(path, in, tally);
  }
};

const ArrowDialect& arrow_dialect() {
  static const ArrowDialect d = [] {
    ArrowDialect a;
    static_cast<testing::TestDialect&>(a) = testing::test_dialect();
    return a;
  }();
  return d;
}

}  // namespace
}  // namespace plugins::engine

VORLIX_ENGINE_WALKS(plugins::engine::ArrowDialect);

namespace plugins::engine {
namespace {

using testing::expect_units_as_alone;
using testing::nested_arrows;

TEST(NestedUnits, ArrowsFortyAndAHundredDeep) {
  for (const std::size_t depth : {std::size_t{40}, std::size_t{100}}) {
    SCOPED_TRACE(depth);
    const auto units = expect_units_as_alone(nested_arrows(depth), arrow_dialect());
    ASSERT_EQ(units.size(), depth);
    for (std::size_t i = 0; i < depth; ++i) {
      SCOPED_TRACE(i);
      const double around = static_cast<double>(depth - i);  // the unit and the arrows inside it
      const api::AstMetrics& m = units[i].metrics;
      EXPECT_EQ(units[i].start_line, 1U);
      EXPECT_EQ(m.spaces, around);
      EXPECT_EQ(m.closures, around);
      EXPECT_EQ(m.args, around);
      EXPECT_EQ(m.branches, 2);
      EXPECT_EQ(m.exits, 1);
      // The if nests under every arrow of the unit (1 + that depth), and
      // the `||` opens a run (1).
      EXPECT_EQ(m.cognitive, around + 2);
      EXPECT_EQ(m.sloc, 1);
      EXPECT_EQ(m.lloc, 2);
      EXPECT_EQ(m.eta2, 2);  // x and y
      EXPECT_EQ(m.n2, around + 3);
    }
  }
}

TEST(NestedUnits, ADeclarationSetsTheNestingBackForTheUnitsAround) {
  // Inside `g` the if's nesting starts again from 0 for every unit around
  // it; the arrows inside `g` count again.
  const std::string text =
      "var f = (a) => (b) => { if (a) { function g() { if (b) { return (c) => { if (c && a) {} }; } } } };\n"
      "var h = (a) => {\n"
      "  if (a) {\n"
      "    while (a) { function k() { if (a || b) { (d) => (e) => { if (e) {} }; } } }\n"
      "  }\n"
      "};\n";
  const auto units = expect_units_as_alone(text, arrow_dialect());
  ASSERT_EQ(units.size(), 8U);
}

TEST(NestedUnits, LinesOfUnitsStartingAfterCodeOrCommentsOnTheirRow) {
  const char* const texts[] = {
      // A lone comment ends on the row where the arrows start.
      "/* a\n   b */ (x) => (y) => {\n  g();\n};\n",
      // Code before each unit on its first row; a comment after it.
      "h(); (x) => /* c */ (y) => z; // d\n",
      // A block comment inside the outer unit, ending on the row where the
      // inner one starts, and an inline one before it.
      "(x) => { g(); /* e\n f */ (y) => {\n  /* g */ h();\n}; };\n",
      // Comments on a unit's first row before any of its code.
      "k(); function f() /* p\n q */ { /* r */ return (x) => /* s\n t */ x; }\n",
      // A multi-row comment between two code nodes of the inner unit.
      "a(); (x) => { b(); (y) => /* u\n v\n w */ y; };\n",
      "",
      "// only a comment\n",
  };
  for (const char* text : texts) expect_units_as_alone(text, arrow_dialect());
}

TEST(NestedUnits, AUnitThatIsNoFunctionBoundaryIsMeasuredAlone) {
  // Without function declarations among the spaces, the boolean run of the
  // code around a declaration goes on inside it.
  ArrowDialect d = arrow_dialect();
  d.roles.space_kinds = kinds_of({d.arrow_function});
  d.roles.closure_space_kinds = {};
  const std::string text =
      "x = a && (() => { y = b || c; function f() { z = c || d; if (c || d) { function g() { z = a && b; } } } });\n";
  const auto units = expect_units_as_alone(text, d);
  ASSERT_EQ(units.size(), 3U);
  EXPECT_EQ(units[1].name, "f");
  EXPECT_EQ(units[1].metrics.spaces, 0);
}

// A small deterministic generator of texts mixing units, comments, line
// breaks, conditions and boolean runs at random depths; many are not even
// well formed, which the walks must measure alike all the same.
class Mixer {
 public:
  explicit Mixer(std::uint32_t seed) : state_(seed) {}

  std::string text(int depth) {
    std::string out;
    const int parts = 1 + static_cast<int>(next(4));
    for (int i = 0; i < parts; ++i) out += part(depth);
    return out;
  }

 private:
  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 1664525U + 1013904223U;
    return (state_ >> 8) % bound;
  }

  std::string part(int depth) {
    static const char* const leaves[] = {
        "x",  "g();", "a && b", "a || b || c", "a && b || c", "/* c */", "// l\n", "/* m\n n */",
        "\n", " ",    "!a && b", "return x;",  "1 + y",       "(",       ")",      "}",
    };
    if (depth == 0) return leaves[next(16)];
    switch (next(8)) {
      case 0:
        return "(x) => " + part(depth - 1);
      case 1:
        return "(p, q) => { " + text(depth - 1) + " }";
      case 2:
        return "function f" + std::to_string(next(9)) + "(a) {\n" + text(depth - 1) + "\n}";
      case 3:
        return "if (" + part(0) + ") { " + text(depth - 1) + " } else { " + part(depth - 1) + " }";
      case 4:
        return "while (a || b) {" + text(depth - 1) + "}";
      case 5:
        return "/* k */ " + part(depth - 1) + " /* j\n */";
      case 6:
        return "h(" + part(depth - 1) + ", " + part(depth - 1) + ");\n";
      default:
        return part(0) + part(depth - 1);
    }
  }

  std::uint32_t state_;
};

TEST(NestedUnits, GeneratedMixesCountAsIfAlone) {
  Mixer mixer(20261214);
  for (int i = 0; i < 60; ++i) {
    const std::string text = mixer.text(1 + i % 7);
    expect_units_as_alone(text, arrow_dialect());
    if (HasFailure()) break;  // one text is enough to read
  }
}

}  // namespace
}  // namespace plugins::engine
