// The blank lines of texts that end in every way a file can end, for the
// dialect tests: with or without a final line break, with CRLF line ends,
// with a last line of blanks and nothing after it. A grammar whose file
// node stopped short of the end of the text would miscount them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "plugin-api/plugin.hpp"

namespace plugins::engine::testing {

// Measures the texts made of `code`, code in the language that may stand
// twice in a file and whose `rows` lines all hold code, with `measure` (text
// → AstMetrics), and checks their code and blank lines.
template <class Measure>
void expect_blank_lines_at_every_end(std::string_view code, Measure&& measure, double rows = 1) {
  const std::string c(code);
  const struct {
    const char* name;
    std::string text;
    double sloc, blank;
  } cases[] = {
      {"empty", "", 0, 0},
      {"one line break", "\n", 0, 1},
      {"line breaks only", "\n\n\n", 0, 3},
      {"code without a line break", c, 1, 0},
      {"code and a line break", c + "\n", 1, 0},
      {"code and a blank line", c + "\n\n", 1, 1},
      {"a blank line between, no final line break", c + "\n\n" + c, 2, 1},
      {"two blank lines between, no final line break", c + "\n\n\n" + c, 2, 2},
      {"a last line of blanks without a line break", c + "\n \t ", 1, 1},
      {"a leading blank line, no final line break", "\n" + c, 1, 1},
      {"CRLF, no final line break", c + "\r\n\r\n" + c, 2, 1},
      {"CRLF and a final line break", c + "\r\n\r\n" + c + "\r\n", 2, 1},
      {"a final carriage return alone", c + "\r", 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const api::AstMetrics m = measure(std::string_view(k.text));
    EXPECT_EQ(m.sloc, k.sloc * rows);
    EXPECT_EQ(m.blank, k.blank);
  }
}

}  // namespace plugins::engine::testing
