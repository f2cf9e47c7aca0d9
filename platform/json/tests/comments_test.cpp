#include "platform/json/comments.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/reader.hpp"

namespace {

// Comments and closing commas are blanked byte for byte; what lies in a
// string is kept, an escaped quote does not end it, and a comma before
// another value stays.
TEST(WithoutComments, BlanksCommentsAndClosingCommasOnly) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"{\"a\": 1} // end", "{\"a\": 1}       "},
      {"{/* x\ny */\"a\": 1}", "{    \n    \"a\": 1}"},
      {"{\"a\": \"http://x/*y*/\"}", "{\"a\": \"http://x/*y*/\"}"},
      {"{\"a\": \"q\\\"//\", \"b\": 2}", "{\"a\": \"q\\\"//\", \"b\": 2}"},
      {"{\"a\": [1, 2,],}", "{\"a\": [1, 2 ] }"},
      {"{\"a\": 1, // last\n}", "{\"a\": 1         \n}"},
      {"{\"a\": 1,\n /* x */ \"b\": 2}", "{\"a\": 1,\n         \"b\": 2}"},
      {"[1,,]", "[1, ]"},
      {"{\"a\": 1} /* open", "{\"a\": 1}        "},
      {"{\"a\": \"open", "{\"a\": \"open"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonio::without_comments(c.text), c.expected) << c.text;
}

// A tsconfig.json as written reads once lowered; what stays wrong is the
// reader's to refuse, at the place it was written.
TEST(WithoutComments, TheStrictReaderReadsWhatRemains) {
  const auto read = jsonio::parse(jsonio::without_comments(
      "{\n  // paths\n  \"compilerOptions\": {\n    \"paths\": { \"~/*\": [\"./src/*\"], },\n  },\n}\n"));
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ((*read)["compilerOptions"]["paths"]["~/*"][0], "./src/*");
  const auto wrong = jsonio::parse(jsonio::without_comments("{\n  // x\n  \"a\": 1,,\n}"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(), "trailing comma at line 4 column 1");
}

}  // namespace
