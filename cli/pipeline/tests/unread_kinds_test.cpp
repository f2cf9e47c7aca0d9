// What the verbose line of dropped edges says a language's imports lead to
// that it does not read: each language names what its own imports reach.
#include "cli/pipeline/unread_kinds.hpp"

#include <gtest/gtest.h>

namespace cli::pipeline {
namespace {

TEST(UnreadKinds, EachLanguageNamesWhatItsOwnImportsReach) {
  const char* const kCFamily = "a header the other C-family language holds, a .def file";
  const char* const kScripts = "a stylesheet, an image, a JSON file or a .svelte or .vue component a script imports";
  const struct {
    const char* lang;
    const char* kinds;
  } cases[] = {
      {"c", kCFamily},    {"cpp", kCFamily}, {"js", kScripts}, {"ts", kScripts}, {"python", ""},
      {"go", ""},         {"csharp", ""},    {"rust", ""},     {"md", ""},       {"unknownlang", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unread_kinds(c.lang), c.kinds) << c.lang;
}

}  // namespace
}  // namespace cli::pipeline
