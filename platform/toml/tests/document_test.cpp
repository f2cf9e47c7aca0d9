#include "platform/toml/document.hpp"

#include <gtest/gtest.h>

namespace {

// Malformed documents are errors with a place, in every build: some of them
// once tripped the parser's own assertions in a build without NDEBUG.
TEST(Parse, MalformedDocumentsAreErrors) {
  for (const char* text : {"[:a]\n", "x = [}\n", "x = [1,,]\n", "= 1\n"}) {
    auto parsed = tomlio::parse(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_NE(parsed.error().message().find(" at line 1, column "), std::string::npos) << parsed.error().message();
  }
}

}  // namespace
