// Unicode white space at the front of UTF-8 text.
#include "platform/text/space.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Space, EveryWhiteSpaceCharacterAndItsNeighbours) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"", 0},
      {" x", 1},
      {"\t", 1},
      {"\n", 1},
      {"\v", 1},
      {"\f", 1},
      {"\r", 1},
      {"\x08", 0},                     // backspace
      {"\x0e", 0},
      {"x ", 0},
      {"\xc2\x85", 2},                 // U+0085
      {"\xc2\xa0", 2},                 // U+00A0
      {"\xc2\xa1", 0},                 // U+00A1
      {"\xc2", 0},                     // cut short
      {"\xe1\x9a\x80", 3},             // U+1680
      {"\xe1\x9a\x81", 0},
      {"\xe2\x80\x80", 3},             // U+2000
      {"\xe2\x80\x8a", 3},             // U+200A
      {"\xe2\x80\x8b", 0},             // U+200B, zero width: not white space
      {"\xe2\x80\xa8", 3},             // U+2028
      {"\xe2\x80\xa9", 3},             // U+2029
      {"\xe2\x80\xaf", 3},             // U+202F
      {"\xe2\x81\x9f", 3},             // U+205F
      {"\xe2\x81\xa0", 0},             // U+2060
      {"\xe3\x80\x80", 3},             // U+3000
      {"\xe3\x80", 0},                 // cut short
      {"\xef\xbb\xbf", 0},             // U+FEFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::space_length(c.text), c.length) << testing::PrintToString(c.text);
  }
}

TEST(Space, SkipsARunOfMixedSpace) {
  EXPECT_EQ(text::skip_space(" \t\xc2\xa0\xe3\x80\x80#include"), "#include");
  EXPECT_EQ(text::skip_space(" \t "), "");
  EXPECT_EQ(text::skip_space("x y"), "x y");
}

}  // namespace
