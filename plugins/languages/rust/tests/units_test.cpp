// Nested Rust units (functions inside functions and closures, methods) with
// loops, labelled breaks and boolean runs: each gets the counts of its own
// measurement alone.
#include <gtest/gtest.h>

#include "plugins/engine/tests/units_alone.hpp"
#include "plugins/languages/rust/dialect.hpp"

namespace plugins::rust {
namespace {

TEST(RustUnits, NestedUnitsCountAsIfAlone) {
  const char* const texts[] = {
      "fn a(x: u8) -> u8 {\n"
      "    if x > 1 {\n"
      "        let c = |y| {\n"
      "            fn b(z: u8) -> bool { while z > 0 { if z == 1 && x == 2 || z == 3 { return true; } } false }\n"
      "            'outer: loop { if y { break 'outer; } }\n"
      "        };\n"
      "    }\n"
      "    x\n"
      "}\n",
      "impl K { /// doc\n fn m(&self) { fn n() { for i in 0..2 { if i == 1 {} else {} } } } }\n",
  };
  for (const char* text : texts) engine::testing::expect_units_as_alone(text, dialect::build());
}

}  // namespace
}  // namespace plugins::rust
