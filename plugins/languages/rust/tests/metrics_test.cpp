// Test-code stripping and the measurement of the production text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "plugins/engine/engine.hpp"
#include "plugins/engine/tests/line_ends.hpp"
#include "plugins/languages/rust/dialect.hpp"
#include "plugins/languages/rust/metrics.hpp"
#include "plugins/languages/shared/measure.hpp"

namespace plugins::rust {
namespace {

// Twelve lines of production code.
const std::string kProduction =
    "use std::fmt;\n"
    "\n"
    "/// A counter.\n"
    "pub struct Counter {\n"
    "    n: u32,\n"
    "}\n"
    "impl Counter {\n"
    "    pub fn bump(&mut self) -> u32 {\n"
    "        if self.n > 9 { self.n = 0 } else { self.n += 1 }\n"
    "        self.n\n"
    "    }\n"
    "}\n";
// An eight-line test module.
const std::string kTests =
    "#[cfg(test)]\n"
    "mod tests {\n"
    "    use super::*;\n"
    "    #[test]\n"
    "    fn bumps() {\n"
    "        assert_eq!(Counter { n: 0 }.bump(), 1);\n"
    "    }\n"
    "}\n";

TEST(RustMetrics, TestModuleAtTheEndIsCutAndCountedAsTloc) {
  const std::string file = kProduction + kTests;
  ASSERT_EQ(std::count(kProduction.begin(), kProduction.end(), '\n'), 12);
  ASSERT_EQ(std::count(file.begin(), file.end(), '\n'), 20);

  const Stripped stripped = strip_test_code(file);
  EXPECT_EQ(stripped.text, kProduction);
  EXPECT_EQ(stripped.removed, 8U);

  const auto m = file_metrics(file);
  ASSERT_TRUE(m.has_value());
  auto expected = engine::file_metrics(kProduction, dialect::build());
  ASSERT_TRUE(expected.has_value());
  expected->tloc = 8;
  EXPECT_EQ(*m, *expected);
  EXPECT_EQ(m->sloc, 10);
}

TEST(RustMetrics, Stripping) {
  struct Case {
    const char* text;
    const char* kept;
    std::uint64_t removed;
  };
  const Case cases[] = {
      // No test items: the text as it is, line endings untouched.
      {"fn f() {}\r\nfn g() {}", "fn f() {}\r\nfn g() {}", 0},
      // CRLF with a test function: LF lines.
      {"fn f() {}\r\n#[test]\r\nfn t() {}\r\nfn g() {}\r\n", "fn f() {}\nfn g() {}\n", 2},
      // Nothing but a test module: one line break; tloc its line count.
      {"#[cfg(test)]\nmod tests {\n    fn t() {}\n}\n", "\n", 4},
      // Blank lines between two test items stay.
      {"#[test]\nfn a() {}\n\n#[test]\nfn b() {}\n", "\n", 4},
      // A test module on the last line without a line break.
      {"fn f() {}\n#[cfg(test)] mod t {}", "fn f() {}\n", 1},
      // A test function nested in a plain module, with its doc comment.
      {"mod m {\n    /// doc\n    #[test]\n    fn t() {}\n}\n", "mod m {\n}\n", 3},
      // A test impl block removes nothing.
      {"#[cfg(test)]\nimpl S {}\n", "#[cfg(test)]\nimpl S {}\n", 0},
      // A file with syntax errors is read as recovered and stripped too.
      {"fn a() { let x = try!(f()); }\n#[test]\nfn t() {}\n", "fn a() { let x = try!(f()); }\n", 2},
      // Overlapping lines count once: two test items on one line.
      {"#[test] fn a() {} #[test] fn b() {}\nfn c() {}\n", "fn c() {}\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Stripped s = strip_test_code(c.text);
    EXPECT_EQ(s.text, c.kept);
    EXPECT_EQ(s.removed, c.removed);
  }
}

TEST(RustMetrics, FileWithoutTestCodeIsMeasuredAsTheEngineMeasuresIt) {
  const char* texts[] = {
      "fn f(a: u8) -> u8 {\n    if a > 1 { a } else { 0 }\n}\n",
      "// c\r\nfn f() {}\r\n\r\n",
      kProduction.c_str(),
      "fn broken( {\n",
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(file_metrics(text), engine::file_metrics(text, dialect::build()));
  }
}

TEST(RustMetrics, TextThatIsNotUtf8IsMeasuredUnchanged) {
  const std::string text = "#[test]\nfn t() {}\n// \xff\n";
  const Stripped s = strip_test_code(text);
  EXPECT_EQ(s.text, text);
  EXPECT_EQ(s.removed, 0U);
  const auto m = file_metrics(text);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->tloc, 0);
}

TEST(RustMetrics, FunctionUnitsCountLinesOfTheStrippedText) {
  const std::string text =
      "fn before() {}\n"      // 1
      "#[cfg(test)]\n"        // 2
      "mod tests {\n"         // 3
      "    fn t() {}\n"       // 4
      "}\n"                   // 5
      "struct S;\n"           // 6
      "impl S {\n"            // 7
      "    fn after(&self) {}\n"  // 8
      "}\n";
  const auto units = function_units(text);
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0].name, "before");
  EXPECT_EQ(units[0].kind, "fn");
  EXPECT_EQ(units[0].start_line, 1U);
  EXPECT_EQ(units[1].name, "after");
  EXPECT_EQ(units[1].kind, "method");
  EXPECT_EQ(units[1].start_line, 4U);
  EXPECT_EQ(shared::unit_id("/w/src/lib.rs", units[1].name, units[1].start_line), "/w/src/lib.rs#after@4");
}

TEST(RustMetrics, ExternBlocksAreMeasuredOnTheBlankedText) {
  const std::string text = "unsafe extern \"C\" {\n    safe fn abs(x: i32) -> i32;\n}\n";
  const auto m = file_metrics(text);
  ASSERT_TRUE(m.has_value());
  const std::string blanked = "       extern \"C\" {\n         fn abs(x: i32) -> i32;\n}\n";
  EXPECT_EQ(*m, *engine::file_metrics(blanked, dialect::build()));
}

// Every way the plugin measures a file, the tree its syntax layer parsed (no
// test code), the blanked text and the stripped text, counts the last line
// of a text without a final line break.
TEST(RustMetrics, BlankLinesAtEveryEndOfAFile) {
  const auto measured = [](std::string_view text) {
    const auto m = file_metrics(text);
    EXPECT_TRUE(m.has_value());
    return m.value_or(api::AstMetrics{});
  };
  engine::testing::expect_blank_lines_at_every_end("fn a() {}", measured);
  const struct {
    const char* text;
    double sloc, blank, tloc;
  } cases[] = {
      {"unsafe extern \"C\" {}\n\nfn a() {}", 2, 1, 0},
      {"fn a() {}\n\n#[test]\nfn t() {}", 1, 1, 2},
      {"#[test]\nfn t() {}\n\nfn a() {}", 1, 1, 2},
      {"#[test]\r\nfn t() {}\r\n\r\nfn a() {}\r\n  ", 1, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const api::AstMetrics m = measured(c.text);
    EXPECT_EQ(m.sloc, c.sloc);
    EXPECT_EQ(m.blank, c.blank);
    EXPECT_EQ(m.tloc, c.tloc);
  }
}

}  // namespace
}  // namespace plugins::rust
