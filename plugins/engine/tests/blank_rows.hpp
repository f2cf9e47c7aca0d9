// The blank lines of texts whose tokens span empty rows, for the dialect
// tests: a row of white space alone is a blank line only outside every
// token. Inside a string's text it is nothing (no code, comment or blank
// line), inside a comment a comment line. Each case gives the counts of the
// file and the blank lines of its first function unit, which the single walk
// over all units must give as the unit measured alone does.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "plugins/engine/tests/measure.hpp"
#include "plugins/engine/tests/units_alone.hpp"

namespace plugins::engine::testing {

struct BlankRowsCase {
  const char* name;
  const char* code;
  double sloc, cloc, blank;
  double unit_blank;  // of its first function unit, or -1 when it has none
};

template <MeasuringDialect D>
void expect_blank_rows(std::initializer_list<BlankRowsCase> cases, const D& dialect) {
  for (const BlankRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const api::AstMetrics m = measure(std::string_view(c.code), dialect);
    EXPECT_EQ(m.sloc, c.sloc);
    EXPECT_EQ(m.cloc, c.cloc);
    EXPECT_EQ(m.blank, c.blank);
    const auto units = expect_units_as_alone(c.code, dialect);
    if (c.unit_blank < 0) {
      EXPECT_TRUE(units.empty());
    } else if (!units.empty()) {
      EXPECT_EQ(units.front().metrics.blank, c.unit_blank);
    } else {
      ADD_FAILURE() << "no function unit";
    }
  }
}

}  // namespace plugins::engine::testing
