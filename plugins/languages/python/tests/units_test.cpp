// Nested Python units (defs, methods, lambdas) with except clauses, elifs and
// docstrings: each gets the counts of its own measurement alone.
#include <gtest/gtest.h>

#include "plugins/engine/tests/units_alone.hpp"
#include "plugins/languages/python/dialect.hpp"

namespace plugins::python {
namespace {

TEST(PythonUnits, NestedUnitsCountAsIfAlone) {
  const char* const texts[] = {
      "def a(x):\n"
      "    \"\"\"Doc.\"\"\"\n"
      "    try:\n"
      "        def b(y):\n"
      "            if y and x or y:\n"
      "                try:\n"
      "                    pass\n"
      "                except E:\n"
      "                    return lambda z: (lambda w: w if w else z)\n"
      "            elif y:\n"
      "                pass\n"
      "        return b\n"
      "    except E:\n"
      "        class K:\n"
      "            def m(self): 'text'; return [lambda q: q or x for _ in x]\n",
      "f = lambda a: lambda b: lambda c: a if b else c  # trailing\n",
      "x = 1; def g(): pass\n",
  };
  for (const char* text : texts) engine::testing::expect_units_as_alone(text, dialect::build());
}

// A docstring whose closing line carries a comment: the function counts the
// line once, as the file does, and no blank line is left below zero.
TEST(PythonUnits, DocstringWithACommentOnItsClosingLine) {
  const char* const text =
      "class K:\n"
      "    def f(self):\n"
      "        \"\"\"Doc.\n"
      "\n"
      "        More.\"\"\"  # noqa: E501\n"
      "        return 1\n";
  const auto units = engine::testing::expect_units_as_alone(text, dialect::build());
  ASSERT_EQ(units.size(), 1U);
  EXPECT_EQ(units[0].metrics.sloc, 2);
  EXPECT_EQ(units[0].metrics.cloc, 3);
  EXPECT_EQ(units[0].metrics.blank, 0);
}

}  // namespace
}  // namespace plugins::python
