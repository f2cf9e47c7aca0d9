// The code, comment and blank lines of small texts, for the dialect tests:
// a table of texts with what each must count.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "plugin-api/plugin.hpp"

namespace plugins::engine::testing {

struct LineCountCase {
  const char* code;
  double sloc, cloc, blank;
};

// Measures every case's text with `measure` (text → AstMetrics) and checks
// its line counts.
template <class Measure>
void expect_line_counts(std::initializer_list<LineCountCase> cases, Measure&& measure) {
  for (const LineCountCase& c : cases) {
    SCOPED_TRACE(c.code);
    const api::AstMetrics m = measure(std::string_view(c.code));
    EXPECT_EQ(m.sloc, c.sloc);
    EXPECT_EQ(m.cloc, c.cloc);
    EXPECT_EQ(m.blank, c.blank);
  }
}

}  // namespace plugins::engine::testing
