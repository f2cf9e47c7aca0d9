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

}  // namespace
}  // namespace plugins::python
