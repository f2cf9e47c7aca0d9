// Blanking the item qualifiers the Rust grammar cannot read: only whole code
// tokens, with every other byte in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "plugins/languages/rust/qualifiers.hpp"
#include "plugins/languages/rust/syntax.hpp"

namespace plugins::rust {
namespace {

struct BlankCase {
  const char* text;
  const char* expected;  // nullptr: nothing blanked
};

void expect_blanking(const BlankCase& c) {
  SCOPED_TRACE(c.text);
  const auto out = blank_qualifiers(c.text);
  if (c.expected == nullptr) {
    EXPECT_FALSE(out.has_value()) << *out;
  } else {
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.expected);
  }
}

TEST(RustBlank, OnlyQualifierTokensOfCode) {
  const BlankCase cases[] = {
      {"unsafe extern \"C\" { fn f(); }", "       extern \"C\" { fn f(); }"},
      {"unsafe extern { }", "       extern { }"},
      {"unsafe /* c */ extern\n\"C\"\n{}", "       /* c */ extern\n\"C\"\n{}"},
      {"extern { safe fn f(); pub safe static X: u8; }", "extern {      fn f(); pub      static X: u8; }"},
      // An unsafe extern function keeps its qualifier: the grammar reads it.
      {"unsafe extern \"C\" fn f() {}", nullptr},
      {"unsafe fn f() {}", nullptr},
      // Strings, characters, comments and longer identifiers are left alone.
      {"let s = \"unsafe extern {\"; // safe fn\n", nullptr},
      {"let s = r#\"safe fn \"# ; /* unsafe extern { */", nullptr},
      {"/* /* nested */ safe fn */ let c = 'x';", nullptr},
      {"let unsafe_x = 1; let r#safe = 2; let c = '\\'';", nullptr},
      {"fn f<'safe>(x: &'safe u8) {}", nullptr},
      {"let safe = 1; safe.fn_x();", nullptr},
      {"let b = b\"safe fn\"; let c = b'\\''; safe fn g();", "let b = b\"safe fn\"; let c = b'\\'';      fn g();"},
  };
  for (const BlankCase& c : cases) expect_blanking(c);
}

// A text may end anywhere: inside a string, a character or a comment, or
// right after the backslash of an escape, after a qualifier or not. The
// lexer stops at the end of the text; a qualifier before the cut is still
// judged by what follows it.
TEST(RustBlank, TextsCutShortAnywhere) {
  const BlankCase cases[] = {
      {"unsafe\"\\", nullptr},
      {"safe\"\\", nullptr},
      {"safe b\"\\", nullptr},
      {"safe c\"\\", nullptr},
      {"safe b'\\", nullptr},
      {"safe '\\", nullptr},
      {"unsafe extern \"\\", nullptr},
      {"unsafe extern \"C\\\"", nullptr},
      {"safe r#\"", nullptr},
      {"safe r#", nullptr},
      {"safe /* /*", nullptr},
      {"safe '", nullptr},
      {"safe fn \"\\", "     fn \"\\"},
      {"extern { safe static X: u8 = \"\\", "extern {      static X: u8 = \"\\"},
  };
  for (const BlankCase& c : cases) {
    expect_blanking(c);
    EXPECT_TRUE(SourceFile::parse(c.text).ok()) << c.text;
  }
}

TEST(RustBlank, ExternBlocksParseCleanlyInTheirThreePlaces) {
  const char* texts[] = {
      "unsafe extern \"C\" {\n    safe fn abs(x: i32) -> i32;\n    safe static ERRNO: i32;\n    fn raw();\n}\n",
      "mod ffi {\n    unsafe extern \"C\" {\n        pub safe fn abs(x: i32) -> i32;\n    }\n}\n",
      "fn main() {\n    unsafe extern \"C\" {\n        safe fn abs(x: i32) -> i32;\n    }\n    abs(1);\n}\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto file = SourceFile::parse(text);
    ASSERT_TRUE(file.ok());
    EXPECT_FALSE(file->first_error_line().has_value());
    // Lines and columns stay: the text has the same length and breaks.
    EXPECT_EQ(file->text().size(), std::string_view(text).size());
    EXPECT_EQ(file->text().find("unsafe"), std::string_view::npos);
    EXPECT_EQ(file->text().find(" safe "), std::string_view::npos);
    EXPECT_EQ(std::count(file->text().begin(), file->text().end(), '\n'),
              std::count(text, text + std::string_view(text).size(), '\n'));
  }
}

}  // namespace
}  // namespace plugins::rust
