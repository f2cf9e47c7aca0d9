// Function units of the ECMAScript dialects nested deeply and mixed with
// declarations, methods and generators: each gets the counts of its own
// measurement alone.
#include <gtest/gtest.h>

#include <string>

#include "plugins/engine/tests/units_alone.hpp"
#include "plugins/languages/ecmascript/dialect.hpp"

namespace plugins::ecmascript {
namespace {

using engine::testing::expect_units_as_alone;
using engine::testing::nested_arrows;

TEST(EcmaScriptUnits, NestedArrowsFortyAndAHundredDeep) {
  for (const std::size_t depth : {std::size_t{40}, std::size_t{100}}) {
    SCOPED_TRACE(depth);
    const auto units = expect_units_as_alone(nested_arrows(depth), dialect::javascript());
    ASSERT_EQ(units.size(), depth);
    for (std::size_t i = 0; i < depth; ++i) {
      SCOPED_TRACE(i);
      const double around = static_cast<double>(depth - i);  // the unit and the arrows inside it
      const api::AstMetrics& m = units[i].metrics;
      EXPECT_EQ(units[i].kind, "arrow");
      EXPECT_EQ(m.spaces, around);
      EXPECT_EQ(m.args, around);
      EXPECT_EQ(m.exits, 1);
      // The if nests under every arrow of the unit, and `||` opens a run.
      EXPECT_EQ(m.cognitive, around + 2);
      EXPECT_EQ(m.sloc, 1);
    }
  }
}

TEST(EcmaScriptUnits, DeclarationsMethodsAndGeneratorsInsideArrows) {
  const char* const texts[] = {
      "const f = (a) => { if (a) { function g(b) { if (b && a) { return (c) => { while (c) {} }; } } } };\n",
      "class K {\n  m(a) { return [1].map((x) => { if (x) { function* gen() { yield (y) => y || a; } } }); }\n}\n",
      "x(); /* lead\n */ (a) => function (b) { /* in */ return function named() { if (a) {} }; };\n",
      "const o = { p: (a) => (b) => { for (;;) { if (a) {} else if (b) {} else {} } } };\n",
  };
  for (const char* text : texts) {
    expect_units_as_alone(text, dialect::javascript());
    expect_units_as_alone(text, dialect::typescript());
  }
  expect_units_as_alone("const C = () => <div onClick={() => { if (a) { f(); } }}>{(b) => b}</div>;\n",
                        dialect::tsx());
}

}  // namespace
}  // namespace plugins::ecmascript
